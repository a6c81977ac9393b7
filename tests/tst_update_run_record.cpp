// The run record and history that every update run leaves, on the simulated
// libraries without a window: what they hold for a run's outcomes (stops,
// restarts and the power-cycle notice among them). The record's disk
// (faults, pruning, slowness): in tst_update_run_record_disk; a killed run:
// in tst_update_run_record_killed.

#include "tests/support/record_world.h"
#include "tests/support/run_record_file.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/update_run_world.h"
#include "update/update_run.h"

#include <QtTest>

using run_world::Card;

namespace {

using plain_run::MakeRow;
using plain_run::TPlainRows;
using plain_run::TPlainView;
using record_file::Summaries;
using record_world::FailureLines;

// A restart call that reaches the device library but gets no device back.
int32_t ZEL_API RestartThatFails(const char* tag, int32_t card)
{
    // The real call goes first, so the simulation still records it and the test can count it as a
    // restart. Its own result is dropped, and the run sees -10 instead.
    SimFixture::Libs().cleanup_and_reset_zentu(tag, card);
    return -10;
}

} // namespace

// Each run test calls Start for the simulated cards and packages, passes plain rows and a view to
// update::RunUpdate, and then reads back from disk what the run wrote. RunUpdate returns when the
// run is over, so the files can be read straight after it.
class TstUpdateRunRecord : public record_world::TRecordTest {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row, not once per test function. The rows
    // rely on this, because they compare the whole history and expect a single record, so runs of
    // an earlier row must not show.
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // Guards the other tests: if the folder were outside the temporary root, their runs would
    // write into the user's own history.
    void stateFolderIsUnderTheTestsRoot()
    {
        // The comparison is textual and m_folder uses forward slashes, so the root is converted to
        // them first.
        QVERIFY2(m_folder.startsWith(QDir::fromNativeSeparators(m_state->path())), qPrintable(m_folder));
#ifdef Q_OS_WIN
        // On Windows the path has one more level above zentuflash than on the other platforms.
        QVERIFY(m_folder.endsWith(QLatin1String("/Quorin/zentuflash/runs")));
#else
        QVERIFY(m_folder.endsWith(QLatin1String("/zentuflash/runs")));
#endif
    }

    // The values of a row are streamed in the order of the columns below, and Qt Test checks their
    // types only at run time. A new column therefore needs a value at the same place in every row.
    void outcomes_data()
    {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QStringList>("rows");   // "card tag serial"
        QTest::addColumn<int>("stopDuringCall"); // a stop request comes during that programming call; 0: none
        QTest::addColumn<bool>("restartFails");  // every restart call returns -10
        QTest::addColumn<bool>("success");
        // Expected header lines of the ticked rows, in the order of the run.
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QStringList>("restarts"); // each history entry's restart result, "none" for no restart
        // Stays empty for a failure without a power cycle, as the view is then told nothing.
        QTest::addColumn<QStringList>("told");     // what the view was told at the end
        // Counts the restart calls made, not those that succeeded: the row whose restart returns
        // -10 still expects 1.
        QTest::addColumn<int>("restarted");

        // The record numbers devices from 1 and cards from 0, so selected(2) gives "  2. Device 1,
        // serial 100011, ...". The package named here is the one the device row shows. The folder
        // a device was really programmed from appears in the results, which is why the two can
        // differ.
        const auto selected = [](int number) {
            return QStringLiteral("  %1. Device %2, serial %3, firmware 1.0.0, package 7.7.7 in mzentu")
                .arg(number)
                .arg(number - 1)
                .arg(100000 + 11 * (number - 1));
        };
        // Gives each card its own second identity number: card 0 is "11 22", card 3 is "11 25". A
        // package must list that pair to fit the card, so a row can decide per card whether a
        // package is found and in which folder.
        const auto zmely = [](int card, const QString& extra = {}) {
            return Card("zmely_usb", card, QStringLiteral("11 %1").arg(22 + card), extra);
        };
        // The fields are serial, device, old version, package version, result and return code.
        // history(1, "failed", "5") gives "100011|Device 1|1.0.0|7.7.7|failed|5". The code is
        // passed as text because a device that never reached its programming call has "null"
        // there, which is not the same as 0.
        const auto history = [](int card, const QString& result, const QString& rc) {
            return QStringLiteral("%1|Device %2|1.0.0|7.7.7|%3|%4").arg(100000 + 11 * card).arg(card).arg(result, rc);
        };
        const QString noNotice = QStringLiteral("Power cycle notice shown: no");
        // One device from each flashing library in a single run, with identities of two and three
        // numbers and packages in different folders. The two restarts go through different library
        // calls.
        QTest::newRow("two devices programmed")
            << Card("zmely_usb", 0, "11 22") + Card("zmell_usb", 1, "5 6 7") << QStringList{".:11:22", "tarn:5:6:7"}
            << QStringList{"0 zmely 100000", "1 zmell 100011"} << 0 << false << true
            << QStringList{selected(1), selected(2)}
            << QStringList{"  1. Device 0, serial 100000: programmed from .",
                           "  2. Device 1, serial 100011: programmed from tarn", "Result: Success!", noNotice}
            << QStringList{history(0, "programmed", "0"), history(1, "programmed", "0")} << QStringList{"0", "0"}
            << QStringList{"succeeded"} << 2;
        // A return code of 5 from the first device ends the programming, yet all three devices are
        // restarted, including the two that were never programmed.
        QTest::newRow("first fails: the later ones are not programmed")
            << zmely(0, "program_result = 5") + zmely(1) + Card("zmell_usb", 2, "5 6 7")
            << QStringList{".:11:22,11:23", "tarn:5:6:7"}
            << QStringList{"0 zmely 100000", "1 zmely 100011", "2 zmell 100022"} << 0 << false << false
            << QStringList{selected(1), selected(2), selected(3)}
            << QStringList{"  1. Device 0, serial 100000: failed, return code 5",
                           "  2. Device 1, serial 100011: not programmed after an earlier failure",
                           "  3. Device 2, serial 100022: not programmed after an earlier failure", "Result: Failure!",
                           noNotice}
            << QStringList{history(0, "failed", "5"), history(1, "not-programmed", "null"),
                           history(2, "not-programmed", "null")}
            << QStringList{"0", "0", "0"} << QStringList() << 3;
        // The identity 99 99 is in no package. The run fails for it, but the device before it
        // keeps its "programmed" result, and both are restarted.
        QTest::newRow("no fitting package")
            << zmely(0) + Card("zmely_usb", 1, "99 99") << QStringList{"mzentu:11:22"}
            << QStringList{"0 zmely 100000", "1 zmely 100011"} << 0 << false << false
            << QStringList{selected(1), selected(2)}
            << QStringList{"  1. Device 0, serial 100000: programmed from mzentu",
                           "  2. Device 1, serial 100011: no fitting package", "Result: Failure!", noNotice}
            << QStringList{history(0, "programmed", "0"), history(1, "no-package", "null")} << QStringList{"0", "0"}
            << QStringList() << 2;
        // A driver of neither flashing library: no package is looked for, so
        // it is never "no fitting package"; nothing fails for it either.
        QTest::newRow("a row of no family")
            << zmely(0) + zmely(1) << QStringList{".:11:22,11:23"} << QStringList{"0 zmely 100000", "1 zmelq 100011"}
            << 0 << false << true << QStringList{selected(1), selected(2)}
            << QStringList{"  1. Device 0, serial 100000: programmed from .",
                           "  2. Device 1, serial 100011: not programmed: its driver belongs to neither flashing "
                           "library",
                           "Result: Success!", noNotice}
            << QStringList{history(0, "programmed", "0"), history(1, "no-library", "null")} << QStringList{"0", "0"}
            << QStringList{"succeeded"} << 2;
        // The folder name pcie is what sets this row apart from a plain success: it turns the
        // notice line to "yes" and changes what the view is told.
        QTest::newRow("power cycle from pcie") << zmely(0) << QStringList{"pcie:11:22"} << QStringList{"0 zmely 100000"}
                                               << 0 << false << true << QStringList{selected(1)}
                                               << QStringList{"  1. Device 0, serial 100000: programmed from pcie",
                                                              "Result: Success!", "Power cycle notice shown: yes"}
                                               << QStringList{history(0, "programmed", "0")} << QStringList{"0"}
                                               << QStringList{"succeeded, power cycle"} << 1;
        // The notice depends on what was programmed, not on how the run ended. Card 0 already runs
        // from a pcie package when card 1 fails, so the view is told of the failure together with
        // the power cycle.
        QTest::newRow("a card programmed from pcie, then a later device fails: the notice all the same")
            << zmely(0) + zmely(1, "program_result = 5") << QStringList{"pcie:11:22", ".:11:23"}
            << QStringList{"0 zmely 100000", "1 zmely 100011"} << 0 << false << false
            << QStringList{selected(1), selected(2)}
            << QStringList{"  1. Device 0, serial 100000: programmed from pcie",
                           "  2. Device 1, serial 100011: failed, return code 5", "Result: Failure!",
                           "Power cycle notice shown: yes"}
            << QStringList{history(0, "programmed", "0"), history(1, "failed", "5")} << QStringList{"0", "0"}
            << QStringList{"failed, power cycle"} << 2;
        // The counterpart of the row above: the pcie package fits card 1, but the failure of card
        // 0 keeps it from being programmed. Deciding the notice by the packages found would break
        // this row.
        QTest::newRow("a pcie package found, the card never reached: no notice")
            << zmely(0, "program_result = 5") + zmely(1) << QStringList{".:11:22", "pcie:11:23"}
            << QStringList{"0 zmely 100000", "1 zmely 100011"} << 0 << false << false
            << QStringList{selected(1), selected(2)}
            << QStringList{"  1. Device 0, serial 100000: failed, return code 5",
                           "  2. Device 1, serial 100011: not programmed after an earlier failure", "Result: Failure!",
                           noNotice}
            << QStringList{history(0, "failed", "5"), history(1, "not-programmed", "null")} << QStringList{"0", "0"}
            << QStringList() << 2;
        // "Device 2" is the second of the run, counted from 1, so it is card 1 with serial 100000
        // + 11 = 100011. The time is compared literally, so the stop request has to carry this
        // fixed time and not the clock's.
        const QString stopDuring2 = QStringLiteral(
            "Stop requested: SIGTERM at 2026-12-16T14:03:22Z, during device 2 (serial 100011); the device being "
            "programmed was finished, and no further device was started.");
        // The request comes inside the second programming call, which is allowed to finish. Cards
        // 0 and 1 are therefore programmed, cards 2 to 4 are "stopped" without a return code, and
        // the run counts as failed because devices were left out.
        QTest::newRow("stop during device 2 of 5: the rest not started, all restarted")
            << zmely(0) + zmely(1) + zmely(2) + zmely(3) + zmely(4) << QStringList{".:11:22,11:23,11:24,11:25,11:26"}
            << QStringList{"0 zmely 100000", "1 zmely 100011", "2 zmely 100022", "3 zmely 100033", "4 zmely 100044"}
            << 2 << false << false << QStringList{selected(1), selected(2), selected(3), selected(4), selected(5)}
            << QStringList{"  1. Device 0, serial 100000: programmed from .",
                           "  2. Device 1, serial 100011: programmed from .",
                           "  3. Device 2, serial 100022: not started: the run was stopped",
                           "  4. Device 3, serial 100033: not started: the run was stopped",
                           "  5. Device 4, serial 100044: not started: the run was stopped",
                           stopDuring2,
                           "Result: Failure!",
                           noNotice}
            << QStringList{history(0, "programmed", "0"), history(1, "programmed", "0"), history(2, "stopped", "null"),
                           history(3, "stopped", "null"), history(4, "stopped", "null")}
            << QStringList{"0", "0", "0", "0", "0"} << QStringList() << 5;
        // The same request at the same call, but with two devices nothing remains to be left out,
        // so the run still succeeds.
        QTest::newRow("stop during the last device: nothing left out, the stop recorded")
            << zmely(0) + zmely(1) << QStringList{".:11:22,11:23"} << QStringList{"0 zmely 100000", "1 zmely 100011"}
            << 2 << false << true << QStringList{selected(1), selected(2)}
            << QStringList{"  1. Device 0, serial 100000: programmed from .",
                           "  2. Device 1, serial 100011: programmed from .", stopDuring2, "Result: Success!", noNotice}
            << QStringList{history(0, "programmed", "0"), history(1, "programmed", "0")} << QStringList{"0", "0"}
            << QStringList{"succeeded"} << 2;
        // A failed restart does not undo the success: the programming code stays 0 and the run
        // returns true. The -10 appears in the device's result line and in the restart result of
        // the history.
        QTest::newRow("restart returns -10: programmed, the restart not claimed")
            << zmely(0) << QStringList{".:11:22"} << QStringList{"0 zmely 100000"} << 0 << true << true
            << QStringList{selected(1)}
            << QStringList{"  1. Device 0, serial 100000: programmed from .; restart failed (result -10)",
                           "Result: Success!", noNotice}
            << QStringList{history(0, "programmed", "0")} << QStringList{"-10"} << QStringList{"succeeded"} << 1;
        const QString stoppedByError = QStringLiteral(
            "Stopped by an error: The card number \"x\" of a device row is not a number; the run stopped there.");
        // The bad card number stops the run when its row is reached, not before it starts, so
        // device 0 is already programmed. After such an error no device is restarted, hence "none"
        // twice and a count of 0. The last history entry is written out because the helper takes a
        // numeric card.
        QTest::newRow("an error stops the run")
            << zmely(0) + zmely(1) << QStringList{".:11:22,11:23"} << QStringList{"0 zmely 100000", "x zmely 100011"}
            << 0 << false << false
            << QStringList{selected(1),
                           QStringLiteral("  2. Device x, serial 100011, firmware 1.0.0, package 7.7.7 in mzentu")}
            << QStringList{"  1. Device 0, serial 100000: programmed from .",
                           "  2. Device x, serial 100011: not programmed: an error stopped the run", stoppedByError,
                           "Result: Failure!", noNotice}
            << QStringList{history(0, "programmed", "0"), "100011|Device x|1.0.0|7.7.7|stopped|null"}
            << QStringList{"none", "none"} << QStringList() << 0;
    }

    // The record holds the header with the selected rows, the log exactly as
    // the memo shows it, and each device's result; the history a line each,
    // with the restart's result once the devices are restarted.
    void outcomes()
    {
        QFETCH(QString, cards);
        QFETCH(QStringList, packages);
        QFETCH(QStringList, rows);
        QFETCH(int, stopDuringCall);
        QFETCH(bool, restartFails);
        QFETCH(bool, success);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, results);
        QFETCH(QStringList, history);
        QFETCH(QStringList, restarts);
        QFETCH(QStringList, told);
        QFETCH(int, restarted);
        QVERIFY2(Start(cards, packages), qPrintable(SimFixture::LastError()));
        TPlainRows plainRows;
        for (const QString& row : rows)
            plainRows.rows << MakeRow(row);
        TPlainView view;
        // Counted from 1, with 0 for no stop request.
        view.stopDuringCall = stopDuringCall;
        // A copy of the table, so the replaced restart call lasts for this data row alone.
        TDeviceLibs libs = SimFixture::Libs();
        if (restartFails)
            libs.cleanup_and_reset_zentu = &RestartThatFails;

        QCOMPARE(update::RunUpdate(libs, plainRows, view), success);

        const QString path = OnlyRecord();
        QVERIFY2(!path.isEmpty(), qPrintable(record_file::Records(m_folder).join(QLatin1Char(','))));
        const record_file::TRecord record = record_file::Read(path);
        QVERIFY(record.validUtf8);
        // Makes the indexing below valid; the selected rows start at index 5.
        QVERIFY(record.header.size() > 5);
        QVERIFY(record.header[1].startsWith(QStringLiteral("Program: ")));
        QVERIFY(record.header[2].startsWith(QStringLiteral("Started: ")));
        QCOMPARE(record.header[3], QStringLiteral("Package folder: ") + QDir::toNativeSeparators(m_packages->path()));
        QCOMPARE(record.header.mid(5, selected.size()), selected);
        QCOMPARE(record.log, ShownLog());
        QCOMPARE(record.results.first(), QStringLiteral("Results:"));
        QCOMPARE(record.results.mid(1, results.size()), results);
        // The end time differs from run to run, so only the start of the line is compared.
        QVERIFY(record.results.last().startsWith(QStringLiteral("Ended: ")));
        QCOMPARE(Summaries(m_folder), history);
        QStringList restartResults;
        for (const QJsonObject& entry : record_file::History(m_folder)) {
            QCOMPARE(entry.value(QStringLiteral("record")).toString(), QFileInfo(path).fileName());
            // Qt holds JSON numbers as doubles, so isDouble tells a restart result from an absent
            // or null one.
            const QJsonValue restart = entry.value(QStringLiteral("restart_result"));
            restartResults << (restart.isDouble() ? QString::number(restart.toInt()) : QStringLiteral("none"));
        }
        QCOMPARE(restartResults, restarts);
        QCOMPARE(view.results, told);
        // The two flashing libraries restart through different calls, so the counts are added: one
        // zmely and one zmell device give 1 + 1 = 2.
        QCOMPARE(SimFixture::Calls(QStringLiteral("cleanup_and_reset_zentu")).size() +
                     SimFixture::Calls(QStringLiteral("cleanup_and_reset")).size(),
                 restarted);
        // Stopped: no library call at all for the devices after the request.
        if (stopDuringCall > 0)
            QCOMPARE(SimFixture::Calls(QStringLiteral("GetEanZentu")).size(), stopDuringCall);
        // This holds for the rows with failing devices too, so a device's failure is not among the
        // lines looked for here.
        QVERIFY(FailureLines(m_log.lines).isEmpty());
        QVERIFY(update::LogSink() == &m_log); // handed back after the run
    }

    // A device's name (65 bytes of anything from the device) stays in its
    // field of the record's lines, escaped as zentuflash list escapes it; the
    // history's JSON holds it as it is.
    void deviceNameForgesNoLine()
    {
        QVERIFY(Start(Card("zmely_usb", 0, "11 22"), {".:11:22"}));
        TPlainRows rows;
        rows.rows << MakeRow(QStringLiteral("0 zmely 100000"));
        // The text after the line break is shaped like a second numbered result line. Written
        // unescaped, it would read as another device.
        const QString name = QStringLiteral("Talvex\n  2. Forged, serial 999999\tx\x1b[2J");
        rows.rows[0].data.device = name;
        TPlainView view;
        QVERIFY(update::RunUpdate(SimFixture::Libs(), rows, view));

        const record_file::TRecord record = record_file::Read(OnlyRecord());
        // A raw string: the backslashes are characters of the expected text, as the record must
        // show them.
        const QString shown = QStringLiteral(R"(Talvex\n  2. Forged, serial 999999\tx\x1b[2J)");
        // The filter returns all header lines with the word, so a list of exactly one proves that
        // the name did not spill onto a line of its own.
        QCOMPARE(
            record.header.filter(QStringLiteral("Forged")),
            QStringList{QStringLiteral("  1. %1, serial 100000, firmware 1.0.0, package 7.7.7 in mzentu").arg(shown)});
        QCOMPARE(record.results.filter(QStringLiteral("Forged")),
                 QStringList{QStringLiteral("  1. %1, serial 100000: programmed from .").arg(shown)});
        // Reading the JSON undoes its own escaping, so the original name must come back unchanged.
        QCOMPARE(record_file::History(m_folder).value(0).value(QStringLiteral("device")).toString(), name);
    }

    // Bytes that are not UTF-8 reach the record as the log shows them, and the
    // record stays valid UTF-8.
    void latin1FromTheLibrary()
    {
        QVERIFY(Start(Card("zmely_usb", 0, "11 22"), {}));
        // Written by hand, since the name below needs raw bytes. The identity matches the card's,
        // so the device gets past the package lookup and fails later.
        QFile ini(QStringLiteral("zentuflash.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The bytes e9 and b5 are not valid UTF-8 where they stand. A hex escape in C++ takes in
        // all hex digits that follow, so the character after each one must not be such a digit.
        ini.write("[default]\nMajorVersion=7\nMinorVersion=7\nBuildNumber=7\n[sim]\nIdentities=11:22\n"
                  "Image=caf\xe9-\xb5.bin\n");
        ini.close();
        TPlainRows rows;
        rows.rows << MakeRow(QStringLiteral("0 zmely 100000"));
        TPlainView view;
        QCOMPARE(update::RunUpdate(SimFixture::Libs(), rows, view), false);

        const QStringList shown = ShownLog();
        // value(0) gives an empty string when no line matches, so the next check fails and prints
        // the log instead of indexing out of range.
        const QString imageLine = shown.filter(QStringLiteral("firmware image")).value(0);
        QVERIFY2(imageLine.contains(QStringLiteral("\"caf")), qPrintable(shown.join(QLatin1Char('\n'))));
        const record_file::TRecord record = record_file::Read(OnlyRecord());
        QVERIFY(record.validUtf8);
        QCOMPARE(record.log, shown);
        QVERIFY(record.log.contains(imageLine));
        // The entry is "failed" with a code of its own, not "no-package" with null: the package
        // was found and its image was the trouble.
        QCOMPARE(Summaries(m_folder), QStringList{"100000|Device 0|1.0.0|7.7.7|failed|-22"});
    }
};

// No window system is needed, because the rows and the view are plain objects.
QTEST_GUILESS_MAIN(TstUpdateRunRecord)
#include "tst_update_run_record.moc"
