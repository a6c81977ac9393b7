// The check after the restart, on the simulated devices: the outcome of each
// programmed device in zentuflash's result lines, --json, exit code, record
// and history; the pending power cycle that a later list resolves; a stop
// during the wait. The judgement itself (versions compared as numbers) in a
// table of its own.

#include "tests/support/cli_world.h"
#include "tests/support/update_run_world.h"
#include "update/confirm_history.h"
#include "update/confirm_outcome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>

#if !defined(Q_OS_WIN)
#include <csignal>
#endif

using run_world::Card;

namespace {

// A file that can't be opened reads as an empty string, so callers notice a missing file through
// the text they expected to find in it.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A card of the default name, firmware 1.0.0; serial 100000 + 11 x card.
QString CardWith(const QString& driver, int card, const QString& identity, const QString& extra = {})
{
    // The extra keys come after the firmware line, one key per line, so a single string can carry
    // several of them. With the default the text simply ends after the firmware.
    return Card(driver, card, identity, QStringLiteral("firmware = 1.0.0\n%1").arg(extra));
}

// Builds the whole result line expected for a card, so tests compare complete lines and not
// fragments. The serial follows the same rule as the scenario's cards: card 0 gives 100000, card 1
// gives 100011.
QString Result(int card, const QString& what)
{
    return QStringLiteral("%1 Simulated CAN interface: %2").arg(100000 + 11 * card).arg(what);
}

// Sets just the two fields the checks below depend on, the serial and the firmware; the rest keeps
// its defaults.
devices::TListedDevice Listed(const QString& serial, const QString& firmware)
{
    devices::TListedDevice device;
    device.row.serialNumber = serial;
    device.row.firmwareVersion = firmware;
    return device;
}

// Passing no serial leaves the history unfiltered, so entries of several devices come back
// together, as the stop test needs. cliOutcomes passes a serial instead to get a single device's
// entries.
QList<QJsonObject> History(const TCliWorld& world)
{
    return update::ReadHistory(world.RunsFolder() + QStringLiteral("/history.jsonl"), std::nullopt);
}

} // namespace

// Works at two levels. judge and watch call the decision code directly with made-up listings, so
// no process and no waiting is involved. The other tests write a scenario into a fresh TCliWorld,
// run zentuflash on it as a process and compare what it leaves behind: text, JSON, exit code,
// record and history. Each test or data row prepares its own world, so no history carries over
// from one to the next.
class TstUpdateConfirm : public QObject {
    Q_OBJECT

private slots:
    void judge_data()
    {
        QTest::addColumn<QString>("packageVersion");
        QTest::addColumn<QString>("listedSerial");
        QTest::addColumn<QString>("listedFirmware");
        QTest::addColumn<QString>("outcome"); // "" when the listing decides nothing

        QTest::newRow("same version") << "3.12.415"
                                      << "210417"
                                      << "3.12.415"
                                      << "confirmed";
        // Compared part by part, 0415 equals 415; a text comparison would report a wrong "not
        // taken" here.
        QTest::newRow("same as numbers, not as text") << "3.12.0415"
                                                      << "210417"
                                                      << "3.12.415"
                                                      << "confirmed";
        QTest::newRow("a missing part is 0") << "3.12"
                                             << "210417"
                                             << "3.12.0"
                                             << "confirmed";
        QTest::newRow("the old version") << "3.12.415"
                                         << "210417"
                                         << "3.10.200"
                                         << "not-taken";
        // The rule is equality, not "at least": 3.12.416 is above 3.12.415, yet it shows that the
        // device doesn't run what was programmed.
        QTest::newRow("a newer one is not the package's either") << "3.12.415"
                                                                 << "210417"
                                                                 << "3.12.416"
                                                                 << "not-taken";
        // The leading zero must not hide the device: 0210417 and the target's 210417 are the same
        // number.
        QTest::newRow("serials compared as numbers") << "3.12.415"
                                                     << "0210417"
                                                     << "3.12.415"
                                                     << "confirmed";
        // One digit off is another device, so there is no decision, even though its version
        // matches the package. A decision here would confirm a device that hasn't been seen.
        QTest::newRow("another device only") << "3.12.415"
                                             << "210418"
                                             << "3.12.415"
                                             << "";
        // "beta" has no numeric parts to compare, so identical text is what counts as the same
        // version.
        QTest::newRow("a version that is no number: the same text only") << "beta"
                                                                         << "210417"
                                                                         << "beta"
                                                                         << "confirmed";
    }

    void judge()
    {
        // QFETCH looks a column up by name and type, so each variable here must match its
        // addColumn in judge_data. The same holds for every test with a _data slot.
        QFETCH(QString, packageVersion);
        QFETCH(QString, listedSerial);
        QFETCH(QString, listedFirmware);
        QFETCH(QString, outcome);
        update::TConfirmTarget target;
        target.serial = QStringLiteral("210417");
        target.packageVersion = packageVersion;

        // The listing opens with an unrelated device, serial 1 running 9.9.9. The target must
        // therefore be found by its serial; judging the first entry would fail the rows that
        // expect "confirmed".
        const std::optional<update::TConfirmDecision> decision = update::JudgeListing(
            target, {Listed(QStringLiteral("1"), QStringLiteral("9.9.9")), Listed(listedSerial, listedFirmware)});

        // No decision becomes a null QString, which Qt treats as equal to the table's "".
        QCOMPARE(decision ? update::OutcomeKey(decision->outcome) : QString(), outcome);
        // The decision carries the version as the device listed it, not the package's spelling:
        // for package 3.12.0415 it is 3.12.415.
        if (decision)
            QCOMPARE(decision->firmware, listedFirmware);
    }

    // Each target is decided once; "pcie" at once; the deadline takes the rest.
    void watch()
    {
        // The last member separates the three targets: it is true just for the card, which makes
        // its outcome pending at once and takes it out of the wait.
        update::TConfirmTarget usb{0, QStringLiteral("1"), {}, QStringLiteral("2.0.0"), {}, false};
        update::TConfirmTarget away{1, QStringLiteral("2"), {}, QStringLiteral("2.0.0"), {}, false};
        update::TConfirmTarget card{2, QStringLiteral("3"), {}, QStringLiteral("2.0.0"), {}, true};
        // The 60000 deadline never has to pass in this test, because Expire is called directly
        // further down.
        update::TConfirmWatch watch({usb, away, card}, 60000);

        // The immediate decision comes first, so that the count of open targets drops from three
        // to two before any listing is looked at.
        const QList<update::TConfirmDecision> immediate = watch.TakeImmediate();
        QCOMPARE(immediate.size(), 1);
        QCOMPARE(immediate.first().outcome, update::TConfirmOutcome::PendingPowerCycle);
        // Taking the immediate decisions uses them up; a second call must not report the card
        // twice.
        QVERIFY(watch.TakeImmediate().isEmpty());
        QCOMPARE(watch.OpenCount(), 2);
        // Two of the listed serials are targets, but one decision results: 3 was settled as
        // pending above, so its old version 1.0.0 no longer counts. Serial 2 isn't listed and
        // stays open.
        QCOMPARE(watch.Seen({Listed("1", "2.0.0"), Listed("3", "1.0.0")}).size(), 1);
        QVERIFY(watch.Seen({Listed("1", "1.0.0")}).isEmpty()); // decided already
        // What is left at this point is serial 2 alone, so expiry must yield exactly that one and
        // leave the watch done.
        const QList<update::TConfirmDecision> expired = watch.Expire();
        QCOMPARE(expired.size(), 1);
        QCOMPARE(expired.first().target.serial, QStringLiteral("2"));
        QCOMPARE(expired.first().outcome, update::TConfirmOutcome::NotBack);
        QVERIFY(watch.Done());
    }

    void cliOutcomes_data()
    {
        QTest::addColumn<QString>("extra"); // the scenario keys of the second card
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("result");  // its result line's end
        QTest::addColumn<QString>("outcome"); // its JSON "confirmed" outcome; "" for none
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("waitShown"); // "Waiting for ..." in the progress

        // The first card is confirmed at once in every row.
        QTest::newRow("confirmed at once")
            << "" << QStringList() << 0 << "programmed 7.7.7, restarted, confirmed (runs 7.7.7)"
            << "confirmed"
            << "7.7.7" << false;
        // The card is back well within the default deadline, so the outcome and the exit code
        // equal those of the row above; the waiting line is the difference.
        QTest::newRow("confirmed after 2 s away")
            << "reappear_ms = 2000" << QStringList() << 0 << "programmed 7.7.7, restarted, confirmed (runs 7.7.7)"
            << "confirmed"
            << "7.7.7" << true;
        // The card comes back at once but still runs 1.0.0. That is a decision in itself, so there
        // is nothing to wait for.
        QTest::newRow("not taken: exit 1") << "keeps_firmware = 1" << QStringList() << 1
                                           << "programmed 7.7.7, restarted, not taken (still runs 1.0.0, not 7.7.7)"
                                           << "not-taken"
                                           << "1.0.0" << false;
        // The deadline of 1 second keeps the test short. No version was seen after the restart,
        // hence the empty firmware.
        QTest::newRow("not back within a shortened deadline: exit 7")
            << "stays_away = 1" << QStringList{"--confirm-timeout", "1"} << 7
            << "programmed 7.7.7, restarted, not back after its restart"
            << "not-back"
            << "" << true;
        // Error 5 ends up in the result line, and the device gets no "confirmed" object at all,
        // since there is no new version to look for.
        QTest::newRow("failed programming is not checked")
            << "program_result = 5" << QStringList() << 1 << "failed (error 5), restarted"
            << ""
            << "" << false;
        // The card stays away as in the "not back" row, which ends with exit 7. Exit 0 here shows
        // that the check was really left out.
        QTest::newRow("--no-confirm: no check, no wait")
            << "stays_away = 1" << QStringList{"--no-confirm"} << 0 << "programmed 7.7.7, restarted"
            << ""
            << "" << false;
        // The first line of the extra keys picks the driver and is taken off again in cliOutcomes.
        // The card stays away, yet the exit code is 0 and no wait is shown.
        QTest::newRow("pcie: pending, nothing waited for") << "driver = zmelf_pcie\nstays_away = 1" << QStringList()
                                                           << 0 << "programmed 7.7.7, restarted, pending power cycle"
                                                           << "pending-power-cycle"
                                                           << "" << false;
    }

    void cliOutcomes()
    {
        QFETCH(QString, extra);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, result);
        QFETCH(QString, outcome);
        QFETCH(QString, firmware);
        QFETCH(bool, waitShown);
        TCliWorld world;
        QString error;
        // For a row that names its driver, section('\n', 1) drops that first line, so "driver =
        // zmelf_pcie\nstays_away = 1" leaves "stays_away = 1". The driver goes to Card as an
        // argument instead, and the card gets identity 11 24, which Prepare lists under "pcie".
        const QString second = extra.startsWith(QLatin1String("driver = "))
                                   ? Card(QStringLiteral("zmelf_pcie"), 1, QStringLiteral("11 24"),
                                          QStringLiteral("firmware = 1.0.0\n") + extra.section('\n', 1))
                                   : CardWith(QStringLiteral("zmely_usb"), 1, QStringLiteral("11 23"), extra);
        QVERIFY2(world.Prepare(CardWith("zmely_usb", 0, "11 22") + second, {".:11:22, 11:23", "pcie:11:24"}, error),
                 qPrintable(error));

        const TCliResult text = world.Run(QStringList{"update", "--all"} + options);

        QVERIFY(text.finished);
        QCOMPARE(text.exitCode, exitCode);
        const QStringList lines = text.OutLines();
        // The first card's line depends on the options alone. It must read the same whatever
        // happens to the second card, so one device's failure doesn't spill over to the other.
        const QString first = options.contains("--no-confirm") ? Result(0, "programmed 7.7.7, restarted")
                                                               : Result(0, "programmed 7.7.7, restarted, confirmed "
                                                                           "(runs 7.7.7)");
        QVERIFY2(lines.contains(first), text.out.constData());
        QVERIFY2(lines.contains(Result(1, result)), text.out.constData());
        // The count in the message is 1 because the first card is already confirmed. Comparing the
        // number of matches also catches a waiting line that is printed twice.
        QCOMPARE(lines.filter(QStringLiteral("Waiting for 1 device to come back")).size(), waitShown ? 1 : 0);

        // The same run again, as JSON; the world starts from its scenario again.
        const TCliResult json = world.Run(QStringList{"update", "--all", "--json"} + options);
        QCOMPARE(json.exitCode, exitCode);
        const QJsonObject document = QJsonDocument::fromJson(json.out).object();
        // Index 1 is the second card, the one the row describes.
        const QJsonObject device = document["devices"].toArray().at(1).toObject();
        // A device without an outcome has no "confirmed" key, rather than one with empty values.
        QCOMPARE(device.contains("confirmed"), !outcome.isEmpty());
        if (!outcome.isEmpty()) {
            QCOMPARE(device["confirmed"]["outcome"].toString(), outcome);
            // An unknown version must be null and not "". The toString check below can't tell the
            // two apart, since it gives an empty string for null as well.
            QCOMPARE(device["confirmed"]["firmware"].isNull(), firmware.isEmpty());
            QCOMPARE(device["confirmed"]["firmware"].toString(), firmware);
        }
        // The record of the run, named in full, says the outcome too.
        const QString record = document["record"].toString();
        QVERIFY2(QFileInfo(record).isAbsolute() && QFile::exists(record), qPrintable(record));
        const QString recorded = ReadText(record);
        // Just the first two words of the outcome text are looked for in the record. The
        // dereference relies on the table holding known outcome keys.
        if (!outcome.isEmpty())
            QVERIFY2(recorded.contains(
                         update::OutcomeText(update::TConfirmDecision{{}, *update::OutcomeOfKey(outcome), firmware})
                             .section(QLatin1Char(' '), 0, 1)),
                     qPrintable(recorded));
        // So does the history beside it: the device's entry of this run carries it.
        const QList<QJsonObject> history = update::ReadHistory(
            QFileInfo(record).dir().filePath(QStringLiteral("history.jsonl")), QStringLiteral("100011"));
        // The text run before used the same world, so the device may have more than one entry. The
        // record's file name picks the one that belongs to the JSON run.
        const auto entry = std::find_if(history.begin(), history.end(), [&](const QJsonObject& line) {
            return line["record"].toString() == QFileInfo(record).fileName();
        });
        QVERIFY(entry != history.end());
        // An entry without an outcome reads as "", which is what the rows without a check expect.
        QCOMPARE((*entry)["outcome"].toString(), outcome);
    }

    // The device is unplugged for good while the program waits for it: the
    // wait ends at its deadline, the device is not back.
    void unpluggedDuringTheWait()
    {
        // Left alone, the card would be back after 1.5 s, inside the 3 s deadline, and would be
        // confirmed. The world switches to its second card before that. That card has serial
        // 555555, so it can't pass for the awaited 100000.
        TCliWorld world;
        QString error;
        const QString card = CardWith("zmely_usb", 0, "11 22", "reappear_ms = 1500");
        // From the third initialisation on (the list, the first poll) the card is gone.
        QVERIFY2(
            world.Prepare(QStringLiteral("[world]\nsecond_after_init = 2\n") + card +
                              QStringLiteral("[second card]\ndriver = zmell_usb\ncard_number = 5\nserial = 555555\n"),
                          {".:11:22"}, error),
            qPrintable(error));

        const TCliResult result = world.Run({"update", "--all", "--confirm-timeout", "3"});

        QCOMPARE(result.exitCode, 7);
        QVERIFY2(result.OutLines().contains(Result(0, "programmed 7.7.7, restarted, not back after its restart")),
                 result.out.constData());
    }

    // A card programmed from "pcie" waits for its power cycle; the next list
    // resolves it: confirmed when it runs the new version; with the old one
    // not taken, but only once the computer has been started since.
    void pendingPowerCycle_data()
    {
        QTest::addColumn<bool>("keepsFirmware");
        QTest::addColumn<bool>("startedSince"); // the pending outcome is older than the system's start
        QTest::addColumn<QString>("resolved");  // the outcome after the list

        // Running the new version is proof enough, so this row expects "confirmed" although the
        // pending entry isn't older than the system's start.
        QTest::newRow("new version: confirmed") << false << false << "confirmed";
        QTest::newRow("old version after a start: not taken") << true << true << "not-taken";
        QTest::newRow("old version, no start since: still pending") << true << false << "pending-power-cycle";
    }

    void pendingPowerCycle()
    {
        QFETCH(bool, keepsFirmware);
        QFETCH(bool, startedSince);
        QFETCH(QString, resolved);
        TCliWorld world;
        QString error;
        // The programmed version outlives the process, as a real card's does.
        const QString scenario =
            QStringLiteral("[world]\nstate_file = %1/sim.state\n").arg(world.Folder()) +
            Card("zmelf_pcie", 0, "11 22", keepsFirmware ? "firmware = 1.0.0\nkeeps_firmware = 1" : "firmware = 1.0.0");
        QVERIFY2(world.Prepare(scenario, {"pcie:11:22"}, error), qPrintable(error));
        // A pending power cycle counts as success for the exit code: the update itself went
        // through.
        QCOMPARE(world.Run({"update", "--all"}).exitCode, 0);
        QCOMPARE(History(world).first()["outcome"].toString(), QStringLiteral("pending-power-cycle"));
        if (startedSince) {
            // As if the computer had been shut down after the update.
            const QString path = world.RunsFolder() + QStringLiteral("/history.jsonl");
            QString text = ReadText(path);
            // Moves the entry's time to the year 2000, which is before any start of the computer
            // running the test. The pattern expects no space after the colon, as in compact JSON.
            text.replace(QRegularExpression(QStringLiteral("\"time\":\"[^\"]*\"")),
                         QStringLiteral("\"time\":\"2000-01-01T00:00:00Z\""));
            // The file object lives just to the end of this block. Its destructor flushes and
            // closes it, so the list run below reads the changed history.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.toUtf8());
        }

        // The list command does the resolving: it sees the card's present version and settles the
        // pending outcome before it prints last_update.
        const TCliResult listed = world.Run({"list", "--json"});

        QCOMPARE(listed.exitCode, 0);
        const QJsonObject last = QJsonDocument::fromJson(listed.out).array().at(0)["last_update"].toObject();
        QCOMPARE(last["outcome"].toString(), resolved);
        QCOMPARE(last["package_version"].toString(), QStringLiteral("7.7.7"));
        const QList<QJsonObject> history = History(world);
        QCOMPARE(history.size(), 1); // the resolution merges into the run's entry
        // The flag marks an outcome reached after the power cycle. While the entry is still
        // pending, a missing flag reads as false as well.
        QCOMPARE(history.first()["after_power_cycle"].toBool(), resolved != QLatin1String("pending-power-cycle"));
        const TCliResult text = world.Run({"history"});
        if (resolved == QLatin1String("confirmed"))
            QVERIFY2(text.out.contains("confirmed after power cycle: runs 7.7.7"), text.out.constData());
        else if (resolved == QLatin1String("not-taken"))
            QVERIFY2(text.out.contains("not taken after power cycle: still runs 1.0.0"), text.out.constData());
        else
            QVERIFY2(text.out.contains("pending power cycle"), text.out.constData());
        // Resolved once: a second list writes no further line.
        const QByteArray before = ReadText(world.RunsFolder() + QStringLiteral("/history.jsonl")).toUtf8();
        // Compared byte for byte, so a repeated entry would show. This also covers the row that
        // stays pending: listing it again must not add to the file.
        QCOMPARE(world.Run({"list"}).exitCode, 0);
        QCOMPARE(ReadText(world.RunsFolder() + QStringLiteral("/history.jsonl")).toUtf8(), before);
    }

    // Ctrl+C while one device is awaited: the wait ends, the outcome already
    // known is kept, the other device has none; exit 1, as for a stop.
    void stopDuringTheWait()
    {
#if defined(Q_OS_WIN)
        QSKIP("POSIX signals; Windows' console events are not sent under Wine");
#else
        // The second card never returns, so the wait is still running when the signal arrives,
        // while the first card's outcome is already known.
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(CardWith("zmely_usb", 0, "11 22") + CardWith("zmely_usb", 1, "11 23", "stays_away = 1"),
                               {".:11:22, 11:23"}, error),
                 qPrintable(error));
        QProcess& cli = world.Start({"update", "--all", "--json"});
        QVERIFY(cli.waitForStarted());
        QByteArray progress;
        // Each read drains the pipe, and the message may arrive in pieces, so the output is
        // gathered across polls. The signal may go out once the wait has been announced; sent
        // earlier, it would stop another phase of the run.
        QTRY_VERIFY_WITH_TIMEOUT((progress += cli.readAllStandardError()).contains("Waiting for 1 device"), 30000);

        QCOMPARE(::kill(pid_t(cli.processId()), SIGINT), 0);

        QVERIFY(cli.waitForFinished(10000)); // well before the 30 s deadline
        // Exit 1 and not 7: the stop ended the wait, not the deadline, so the second card isn't
        // reported as "not back".
        QCOMPARE(cli.exitCode(), 1);
        progress += cli.readAllStandardError();
        QVERIFY2(progress.contains("Stopping the wait for the devices to come back"), progress.constData());
        // With --json the progress goes to standard error, so standard output must parse as one
        // document even after a stop.
        const QJsonObject document = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
        QCOMPARE(document["stopped"].toBool(), true);
        const QJsonArray devices = document["devices"].toArray();
        QCOMPARE(devices.at(0)["confirmed"]["outcome"].toString(), QStringLiteral("confirmed"));
        QVERIFY(!devices.at(1).toObject().contains("confirmed"));
        const QList<QJsonObject> history = History(world);
        // Both cards were programmed and both have an entry, but just the first one's carries an
        // outcome.
        QCOMPARE(history.size(), 2);
        QCOMPARE(update::LastOutcomes(history).size(), 1);
        QVERIFY(ReadText(document["record"].toString()).contains("Stop requested: SIGINT"));
#endif
    }

    void confirmTimeoutChecked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a number") << QStringList{"update", "--all", "--confirm-timeout", "soon"}
                                      << "--confirm-timeout takes a number of seconds from 0 to 3600, not \"soon\".";
        QTest::newRow("negative") << QStringList{"update", "--all", "--confirm-timeout", "-1"}
                                  << "--confirm-timeout takes a number of seconds from 0 to 3600, not \"-1\".";
        QTest::newRow("with --no-confirm")
            << QStringList{"update", "--all", "--confirm-timeout", "5", "--no-confirm"}
            << "--confirm-timeout sets the check's deadline; --no-confirm skips the check.";
        // The option is valid for update, so the message must name the command that doesn't take
        // it.
        QTest::newRow("list does not take it")
            << QStringList{"list", "--no-confirm"} << "list does not take --no-confirm.";
    }

    // A wrong option touches no device.
    void confirmTimeoutChecked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(CardWith("zmely_usb", 0, "11 22"), {".:11:22"}, error), qPrintable(error));

        const TCliResult result = world.Run(arguments);

        QCOMPARE(result.exitCode, 2);
        // Compares the start of the error output, which leaves room for further text after the
        // message.
        QVERIFY2(result.err.startsWith("zentuflash: " + message.toUtf8()), result.err.constData());
        // A missing trace file shows that the arguments were refused before the simulated driver
        // was used.
        QVERIFY(!world.TraceExists(QStringLiteral("cli.trace")));
    }
};

QTEST_MAIN(TstUpdateConfirm)
#include "tst_cli_confirm.moc"
