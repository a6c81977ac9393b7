// zentuflash as a script meets it, on the simulated devices: what list prints
// (text and JSON), which devices update programs and restarts and with which
// exit code, and that a wrong command line or missing device libraries touch
// no device.

#include "devlibs/loader.h"
#include "tests/support/cli_world.h"
#include "tests/support/update_run_world.h"
#include "update/update_run.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using run_world::Card;

namespace {

// A file that cannot be opened gives a null string instead of an error, so callers notice it only
// through a later comparison: the lines of a missing run record split into one empty entry, and
// the check for its Command line fails.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A card of the default name with the firmware given; serial 100000 + 11 x card.
QString CardWith(const QString& driver, int card, const QString& identity, const QString& firmware,
                 const QString& extra = {})
{
    // The firmware line comes first and extra follows on a line of its own, so extra can carry one
    // more setting such as "program_result = 5". The two-argument arg() fills both places in one
    // pass, so a percent sign followed by a digit in a device's name is not taken for a place to
    // fill.
    return Card(driver, card, identity, QStringLiteral("firmware = %1\n%2").arg(firmware, extra));
}

// The name that a card has when its scenario text sets none. The expected output lines are built
// from it, so it must match the simulator's default letter for letter.
const QString kDevice = QStringLiteral("Simulated CAN interface");

// A text as a scenario writes the bytes of a device's name: the system's
// 8-bit encoding, each byte as \xNN.
QString ScenarioBytes(const QString& text)
{
    // The quotes are part of the scenario's syntax and enclose the escaped bytes. In UTF-8 the
    // letter é is the two bytes c3 and a9 and is written as \xc3\xa9.
    QString written = QStringLiteral("\"");
    // Where char is signed, a byte above 7f is negative; the cast to uchar makes c3 come out as c3
    // and not as a widened negative number. The width of 2 with the fill character 0 keeps a small
    // byte such as 0a at two digits.
    for (const char byte : text.toLocal8Bit())
        written += QStringLiteral("\\x%1").arg(uchar(byte), 2, 16, QLatin1Char('0'));
    return written + QLatin1Char('"');
}

// The line that update prints for one card at the end. The serial number follows the same rule as
// CardWith: card 3 gives "100033 Simulated CAN interface: " and then what happened to it.
QString Result(int card, const QString& what)
{
    // The first arg() uses up %1, so the second call, with two strings, fills %2 and %3.
    return QStringLiteral("%1 %2: %3").arg(100000 + 11 * card).arg(kDevice, what);
}

} // namespace

// Runs the command line program as a process of its own and judges it by what a script can see,
// namely the exit code, standard output and standard error, and by the calls the simulated
// libraries write to a trace. The class keeps no state: a test builds its own TCliWorld, gives it
// cards and packages through Prepare where it needs them, then calls Run. The exit codes expected
// are 0 for done, 1 for a failure while working, 2 for a request that cannot be carried out, 3 for
// nothing to do and 4 for unusable device libraries.
class TstCliCommands : public QObject {
    Q_OBJECT

private slots:
    void listOnTheDemo_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }

    // The demo's rows: its two left-out devices are missing, the prototype has
    // no package, the rapid device's package lies in the folder itself.
    void listOnTheDemo()
    {
        QFETCH(bool, json);
        TCliWorld world;
        QString error;
        // The scenario comes from the source tree, so a change to the demo needs the same change
        // in the rows expected below. The world gets no packages of its own; they come from the
        // demo folder named with --packages.
        QVERIFY2(world.Prepare(ReadText(QStringLiteral(ZF_SOURCE_DIR "/demo/scenario.txt")), {}, error),
                 qPrintable(error));
        QStringList arguments{QStringLiteral("list"), QStringLiteral("--packages"),
                              QStringLiteral(ZF_SOURCE_DIR "/demo")};
        if (json)
            arguments << QStringLiteral("--json");

        const TCliResult result = world.Run(arguments);

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray());
        // Five fields parted by tabs: name, serial number, firmware, package version and package
        // folder. The prototype's row ends in two empty fields, so a device without a package
        // still has four tabs and a script can split each row the same way.
        const QStringList rows = {"Quorin USB/2 Talvex\t210417\t3.10.200\t3.12.415\tmzentu",
                                  "Quorin PCIe/4 Talvex\t305522\t5.2.88\t5.3.120\tpcie",
                                  "Quorin USB/1 Tarn\t118830\t2.3.61\t2.4.77\ttarn",
                                  "Quorin USB/1 Tarn v2\t131207\t4.0.9\t4.1.12\ttarnv2",
                                  "Quorin USB/2 Talvex Rapid\t402288\t5.1.18\t5.2.30\t.",
                                  "Quorin USB/2 Talvex (prototype)\t700007\t0.9.1\t\t"};
        // Both forms are held against the same rows. Text is compared as printed, while the JSON
        // branch rebuilds the rows from its fields, so the two outputs cannot drift apart
        // unnoticed.
        if (!json) {
            QCOMPARE(result.OutLines(), rows);
            return;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(result.out, &parseError);
        // Output that is no valid JSON gives a null document, for which isArray() is false, so
        // this one check covers a parse error as well as a wrong top level.
        QVERIFY2(document.isArray(), qPrintable(parseError.errorString()));
        QStringList fromJson;
        for (const auto& value : document.array()) {
            const QJsonObject device = value.toObject();
            // QJsonObject returns its keys sorted, so the expected list has to be in alphabetical
            // order. Comparing the whole list makes a new key fail as well as a lost one.
            QCOMPARE(device.keys(), QStringList({"card", "channel", "device", "driver", "firmware", "last_update",
                                                 "newer", "package_folder", "package_version", "serial"}));
            QVERIFY(device["last_update"].isNull()); // nothing recorded in this world
            // toInteger() gives 0 for a value that is not a number, so a serial number written as
            // a JSON string would show up here as 0 and break the comparison of the rows.
            fromJson << QStringList{device["device"].toString(), QString::number(device["serial"].toInteger()),
                                    device["firmware"].toString(), device["package_version"].toString(),
                                    device["package_folder"].toString()}
                            .join(QLatin1Char('\t'));
            // Equating "newer" with having a package holds only for this demo, where each package
            // found is above the firmware, as 3.12.415 is above 3.10.200. A demo device with a
            // package of the same version would need another check.
            QCOMPARE(device["newer"].toBool(), !device["package_version"].toString().isEmpty());
        }
        QCOMPARE(fromJson, rows);
        const QJsonObject pcie = document.array().at(1).toObject();
        QCOMPARE(pcie["card"].toInt(), 1);
        QCOMPARE(pcie["channel"].toInt(), 2); // the card's first channel, after the two of card 0
        QCOMPARE(pcie["driver"].toString(), QStringLiteral("zmelf"));
    }

    void listWithoutADevice_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }

    // No device attached: nothing to do (3) and the line that says why, as
    // update says it; the JSON is an empty array.
    void listWithoutADevice()
    {
        QFETCH(bool, json);
        TCliWorld world;
        QString error;
        // The empty scenario attaches no card, yet a package is there, so the exit code 3 can only
        // come from the lack of a device.
        QVERIFY2(world.Prepare(QString(), {".:11:22"}, error), qPrintable(error));
        QStringList arguments{QStringLiteral("list")};
        if (json)
            arguments << QStringLiteral("--json");

        const TCliResult result = world.Run(arguments);

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(QString::fromLocal8Bit(result.err).trimmed(), QStringLiteral("zentuflash: No device is attached."));
        if (json) {
            const QJsonDocument document = QJsonDocument::fromJson(result.out);
            // This check has to come before the comparison: array() also gives an empty array for
            // output that is missing or broken, which would then pass for the right answer.
            QVERIFY2(document.isArray(), result.out.constData());
            QCOMPARE(document.array(), QJsonArray());
        } else {
            QCOMPARE(result.out, QByteArray());
        }
    }

    void listEscapesControlCharacters_data()
    {
        // The first two columns are raw strings in which \t is a backslash and a letter: the
        // scenario and list write escapes in the same way, so they differ only by the quotes. The
        // json column is mostly an ordinary literal holding the real control characters.
        QTest::addColumn<QString>("name");  // as the scenario writes it
        QTest::addColumn<QString>("field"); // list's first field
        QTest::addColumn<QString>("json");  // the name in list --json
        // Printed as it is, this name would fill a complete row of its own, with serial number
        // 999999 and package folder mzentu, and the line feed would start a second row. Escaped,
        // it stays one field of one line.
        QTest::newRow("tabs and a line feed forge no row") << R"("Talvex\t999999\t9.9.9\t9.9.9\tmzentu\nTalvex")"
                                                           << R"(Talvex\t999999\t9.9.9\t9.9.9\tmzentu\nTalvex)"
                                                           << "Talvex\t999999\t9.9.9\t9.9.9\tmzentu\nTalvex";
        // ESC (1b) and BEL (07) have no short form here, so they appear as \x and two lowercase
        // hex digits, while the printable characters around them stay as they are.
        QTest::newRow("a terminal's escape sequence") << R"("\x1b[2J\x1b]0;title\x07x")"
                                                      << R"(\x1b[2J\x1b]0;title\x07x)"
                                                      << "\x1b[2J\x1b]0;title\x07x";
        // Delete is 7f, above the printable characters, so a test for codes below 20 hex alone
        // would let it through. The carriage return has the short form \r.
        QTest::newRow("carriage return and delete") << R"("a\rb\x7f")"
                                                    << R"(a\rb\x7f)"
                                                    << "a\rb\x7f";
        // The scenario's doubled backslash stands for one, so this name holds a real backslash
        // followed by the letter t. Without the doubling list would print \t for it, the same as
        // for a tab.
        QTest::newRow("a backslash is doubled, so an escape is never ambiguous") << R"("USB\\CAN \\t")"
                                                                                 << R"(USB\\CAN \\t)"
                                                                                 << R"(USB\CAN \t)";
        // The library gives the system's 8-bit encoding (UTF-8 here, the ANSI
        // code page on Windows); only the text output is compared.
        QTest::newRow("letters beyond ASCII stay") << ScenarioBytes(QString::fromUtf8("Talvex caf\xc3\xa9 \xc3\xbc"))
                                                   << QString::fromUtf8("Talvex caf\xc3\xa9 \xc3\xbc") << QString();
    }

    // A device's name (65 bytes of anything from the device) stays in its
    // field of list's text output; the JSON holds it as it is.
    void listEscapesControlCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QString, field);
        QFETCH(QString, json);
        TCliWorld world;
        QString error;
        // The name goes in as the extra line after the firmware. The card's identity 11 22 is the
        // one that the package entry .:11:22 fits, so the row also has its package fields filled.
        QVERIFY2(world.Prepare(CardWith("zmely_usb", 0, "11 22", "1.0.0", "name = " + name), {".:11:22"}, error),
                 qPrintable(error));

        const TCliResult text = world.Run({"list"});
        const TCliResult document = world.Run({"list", "--json"});

        QCOMPARE(text.exitCode, 0);
        // 100000 is the serial number of card 0, 7.7.7 the version that the world gives its
        // packages, and the dot is the folder part of the entry .:11:22.
        const QString line = QStringList{field, "100000", "1.0.0", "7.7.7", "."}.join(QLatin1Char('\t'));
        QCOMPARE(text.OutLines(), QStringList{line});
        // Only a null string skips the JSON comparison; the row with letters beyond ASCII passes
        // QString() for that. An empty but non-null string would be compared.
        if (!json.isNull())
            QCOMPARE(QJsonDocument::fromJson(document.out).array().at(0).toObject()["device"].toString(), json);
    }

    void updateRun_data()
    {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("results"); // the last lines of standard output
        // This column and the next count calls into the flashing libraries, not successes: a
        // programming call that returns an error counts too.
        QTest::addColumn<int>("programmed");
        QTest::addColumn<int>("restarted");
        QTest::addColumn<QString>("error"); // in standard error

        const QString two = CardWith("zmely_usb", 0, "11 22", "1.0.0") + CardWith("zmell_usb", 1, "5 6 7", "1.0.0");
        // An entry names the folder, then after a colon the identity that the package fits, with
        // colons in place of the blanks: tarn:5:6:7 fits the card with identity 5 6 7. Several
        // identities are parted by commas.
        const QStringList twoPackages = {".:11:22", "tarn:5:6:7"};
        const QStringList all = {"update", "--all"};
        QTest::newRow("both newer: programmed and restarted")
            << two << twoPackages << all << 0
            << QStringList{Result(0, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)"),
                           Result(1, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)")}
            << 2 << 2 << "";
        // The library returns 5 for card 0, which ends the programming, so there is one
        // programming call and card 1 is never written. Both cards are restarted all the same,
        // hence 1 and 2, and the exit code is 1.
        QTest::newRow("first fails: the second is not programmed, both restarted")
            << CardWith("zmely_usb", 0, "11 22", "1.0.0", "program_result = 5") +
                   CardWith("zmell_usb", 1, "5 6 7", "1.0.0")
            << twoPackages << all << 1
            << QStringList{Result(0, "failed (error 5), restarted"), Result(1, "not programmed, restarted")} << 1 << 2
            << "";
        // Against package 7.7.7 these cards run the same version, a higher one, a higher one and a
        // lower one. Compared as text, 7.7.10 would sort before 7.7.7 and card 2 would wrongly
        // count as out of date.
        const QString versions =
            CardWith("zmely_usb", 0, "11 22", "7.7.7") + CardWith("zmely_usb", 1, "11 23", "8.0.0") +
            CardWith("zmely_usb", 2, "11 24", "7.7.10") + CardWith("zmely_usb", 3, "11 25", "7.7.6");
        const QStringList fourPackages = {"mzentu:11:22, 11:23, 11:24, 11:25"};
        QTest::newRow("--all: only newer, numbers not text")
            << versions << fourPackages << all << 0
            << QStringList{Result(3, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)")} << 1 << 1 << "";
        // Card 0 joins card 3 because its version equals the package's. Cards 1 and 2 run 8.0.0
        // and 7.7.10 and stay out, since --all does not go back to an older version even with
        // --reinstall.
        QTest::newRow("--all --reinstall: the same version too, never an older one")
            << versions << fourPackages << QStringList{"update", "--all", "--reinstall"} << 0
            << QStringList{Result(0, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)"),
                           Result(3, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)")}
            << 2 << 2 << "";
        // 100011 is card 1, which runs 8.0.0. Naming a device by its serial number overrides the
        // version rule, so it is taken back to 7.7.7.
        QTest::newRow("--serial takes an older package")
            << versions << fourPackages << QStringList{"update", "--serial", "100011"} << 0
            << QStringList{Result(1, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)")} << 1 << 1 << "";
        // The serial numbers are given as card 3 and then card 0, but the results come as card 0
        // and then card 3. A script must match results by serial number and not by the order of
        // its own arguments.
        QTest::newRow("--serial twice, in list order")
            << versions << fourPackages << QStringList{"update", "--serial", "100033", "--serial", "100000"} << 0
            << QStringList{Result(0, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)"),
                           Result(3, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)")}
            << 2 << 2 << "";
        // The restart is called and counted, but the new firmware is not confirmed, because the
        // device still waits for a power cycle. The notice is the last line of the output and
        // comes from the program's own function, so its wording is not repeated here.
        QTest::newRow("power cycle from pcie: the notice as text")
            << CardWith("zmelf_pcie", 0, "11 22", "1.0.0") << QStringList{"pcie:11:22"} << all << 0
            << QStringList{Result(0, "programmed 7.7.7, restarted, pending power cycle"), update::PowerCycleNotice()}
            << 1 << 1 << "";
        QTest::newRow("nothing newer: 3")
            << CardWith("zmely_usb", 0, "11 22", "7.7.7") << QStringList{".:11:22"} << all << 3 << QStringList() << 0
            << 0 << "No device has a newer package; nothing to do.";
        QTest::newRow("no device: 3") << QString() << twoPackages << all << 3 << QStringList() << 0 << 0
                                      << "No device is attached; nothing to do.";
        // Serial 100000 is attached and has a newer package, yet it is not programmed either: all
        // the serial numbers are checked before the first device is written, so one wrong number
        // stops the whole run.
        QTest::newRow("serial not attached: nothing programmed")
            << two << twoPackages << QStringList{"update", "--serial", "100000", "--serial", "4242"} << 2
            << QStringList() << 0 << 0 << "No device with serial number 4242 is attached. Nothing was programmed.";
        // The same rule for a missing package: only card 0 fits the one package here, and the lack
        // of one for card 1 keeps card 0 from being programmed as well.
        QTest::newRow("serial without a package: nothing programmed")
            << two << QStringList{".:11:22"} << QStringList{"update", "--serial", "100000", "--serial", "100011"} << 2
            << QStringList() << 0 << 0
            << "No package in this folder fits the device with serial number 100011 (Simulated CAN interface). "
               "Nothing was programmed.";
    }

    void updateRun()
    {
        QFETCH(QString, cards);
        QFETCH(QStringList, packages);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, results);
        QFETCH(int, programmed);
        QFETCH(int, restarted);
        QFETCH(QString, error);
        TCliWorld world;
        QString prepareError;
        QVERIFY2(world.Prepare(cards, packages, prepareError), qPrintable(prepareError));

        const TCliResult result = world.Run(arguments);

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, exitCode);
        const QStringList lines = result.OutLines();
        // The results are the end of the output, after the progress lines: with 10 lines and 2
        // results the comparison starts at index 8. For a row without results it compares two
        // empty lists and says nothing about what was printed.
        QCOMPARE(lines.mid(lines.size() - results.size()), results);
        // The two flashing libraries have different names for the same step, so the calls of both
        // are added up, here for programming and below for restarting. The total then holds
        // whichever library serves a card.
        QCOMPARE(world.TraceCalls("DoProgramZentu").size() + world.TraceCalls("DoProgram").size(), programmed);
        QCOMPARE(world.TraceCalls("cleanup_and_reset_zentu").size() + world.TraceCalls("cleanup_and_reset").size(),
                 restarted);
        if (error.isEmpty())
            QCOMPARE(result.err, QByteArray());
        else
            QCOMPARE(QString::fromLocal8Bit(result.err).trimmed(), QStringLiteral("zentuflash: ") + error);
        // Each programming call's progress, through the relay, before the results.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^(vaxo|zentu)_flash: programming device"))).size(),
                 programmed);
    }

    void runRecordNamesWhatRan_data()
    {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("command"); // as the record names it
        QTest::addColumn<int>("exitCode");
        const QString second = CardWith("zmell_usb", 1, "5 6 7", "1.0.0");
        QTest::newRow("done: 0") << CardWith("zmely_usb", 0, "11 22", "1.0.0") + second
                                 << QStringList{"update", "--all"} << "zentuflash update --all" << 0;
        // The record must repeat the arguments unchanged: the folder stays a dot and is not turned
        // into a full path. Card 1 is attached but not named, so the exit code 1 comes from card 0
        // alone.
        QTest::newRow("a device failed: 1, the arguments as typed")
            << CardWith("zmely_usb", 0, "11 22", "1.0.0", "program_result = 5") + second
            << QStringList{"update", "--serial", "100000", "--packages", "."}
            << "zentuflash update --serial 100000 --packages ." << 1;
    }

    // Support reads in the record what ran: the command line, the libraries'
    // files and, after the end, the exit code the script saw.
    void runRecordNamesWhatRan()
    {
#if defined(Q_OS_WIN)
        QSKIP("Wine sets LOCALAPPDATA from its prefix, so the runs of every test share one folder there.");
#endif
        QFETCH(QString, cards);
        QFETCH(QStringList, arguments);
        QFETCH(QString, command);
        QFETCH(int, exitCode);
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(cards, {".:11:22", "tarn:5:6:7"}, error), qPrintable(error));

        const TCliResult result = world.Run(arguments);

        QCOMPARE(result.exitCode, exitCode);
        const QDir runs(world.RunsFolder());
        const QStringList records = runs.entryList({QStringLiteral("*.log")});
        // One run leaves exactly one record. A folder that does not exist gives an empty list, so
        // a run that wrote nothing fails here, before first() is called.
        QCOMPARE(records.size(), 1);
        const QStringList lines = ReadText(runs.filePath(records.first())).split(QLatin1Char('\n'));
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Command: "))),
                 QStringList{QStringLiteral("Command: ") + command});
        // The program takes its device libraries from the folder it lies in, so the record is
        // expected to show the full paths there, in the order bus, vaxo, zentu.
        const QString programDir = QFileInfo(TCliWorld::CliProgram()).absolutePath();
        QStringList libraries;
        for (const QString& file : {BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()})
            libraries << QStringLiteral("Library: ") + QDir::toNativeSeparators(programDir + QLatin1Char('/') + file);
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Library: "))), libraries);
        // The record ends in a line feed, so splitting leaves an empty last entry. Counted from
        // the end, the entries are therefore "Ended: ", the exit code and the empty string.
        // value() gives an empty string for a record that is too short, where an index would stop
        // the test program.
        QVERIFY2(lines.value(lines.size() - 3).startsWith(QStringLiteral("Ended: ")), qPrintable(lines.join('\n')));
        QCOMPARE(lines.value(lines.size() - 2), QStringLiteral("Exit code: %1").arg(exitCode));
        QCOMPARE(lines.last(), QString());
    }

    // With --json the standard output is one document; the progress goes to
    // standard error.
    void updateJson()
    {
        TCliWorld world;
        QString error;
        // Card 0 fails with 3, which leaves card 1 unprogrammed but restarted, so a single run
        // shows both shapes of a device's entry.
        QVERIFY2(world.Prepare(CardWith("zmely_usb", 0, "11 22", "1.0.0", "program_result = 3") +
                                   CardWith("zmell_usb", 1, "5 6 7", "1.0.0"),
                               {".:11:22", "tarn:5:6:7"}, error),
                 qPrintable(error));

        const TCliResult result = world.Run({"update", "--all", "--json"});

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QJsonParseError parseError;
        const QJsonObject document = QJsonDocument::fromJson(result.out, &parseError).object();
        // object() is empty after a parse error, so the reason is reported first. A progress line
        // that slipped into standard output would also end up here, as the text would no longer be
        // one JSON document.
        QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));
        // Scripts read these keys by name: every one of them, and no other.
        QCOMPARE(document.keys(), QStringList({"devices", "error", "power_cycle", "record", "stopped", "success"}));
        // The default given to toBool() is the opposite of what is expected. A missing key or a
        // value of another type then fails, where the usual default of false would pass.
        QCOMPARE(document["success"].toBool(true), false);
        QCOMPARE(document["stopped"].toBool(true), false);
        // Empty although a device failed: that failure is told in the device's own entry, through
        // result and error_code.
        QCOMPARE(document["error"].toString(), QString());
        const QJsonArray devices = document["devices"].toArray();
        QCOMPARE(devices.size(), 2);
        const QStringList deviceKeys{"device",    "firmware", "package_version", "restart_result",
                                     "restarted", "result",   "serial"};
        // Only a failed device has error_code. The list is sorted again because keys() is sorted
        // and the added name belongs between "device" and "firmware".
        QStringList failedKeys = deviceKeys + QStringList{"error_code"};
        failedKeys.sort();
        QCOMPARE(devices[0].toObject().keys(), failedKeys);
        QCOMPARE(devices[1].toObject().keys(), deviceKeys);
        QCOMPARE(devices[0].toObject()["result"].toString(), QStringLiteral("failed"));
        QCOMPARE(devices[0].toObject()["error_code"].toInt(), 3);
        QCOMPARE(devices[0].toObject()["serial"].toInteger(), 100000);
        QCOMPARE(devices[1].toObject()["result"].toString(), QStringLiteral("not programmed"));
        QCOMPARE(devices[1].toObject()["restarted"].toBool(), true);
        QVERIFY(result.err.contains("Error: "));
    }

    void usageError_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("help"); // the help the second line points at; empty: none
        const QString program = QStringLiteral("zentuflash");
        QTest::newRow("no command") << QStringList() << "No command given." << program;
        QTest::newRow("unknown command") << QStringList{"flash"} << "Unknown command \"flash\"." << program;
        // Asking for help does not rescue an unknown command: the answer is still the error with
        // exit code 2 and not the program's help.
        QTest::newRow("unknown command with --help")
            << QStringList{"flash", "--help"} << "Unknown command \"flash\"." << program;
        QTest::newRow("unknown option") << QStringList{"list", "--fast"} << "Unknown option 'fast'."
                                        << "zentuflash list";
        // Qt's command line parser adds --help-all along with its standard help option, so this
        // row notices if it ever becomes available.
        QTest::newRow("--help-all is no option of ours")
            << QStringList{"--help-all"} << "Unknown option 'help-all'." << program;
        QTest::newRow("option of another command") << QStringList{"list", "--all"} << "list does not take --all."
                                                   << "zentuflash list";
        QTest::newRow("--serial of another command")
            << QStringList{"list", "--serial", "1"} << "list does not take --serial."
            << "zentuflash list";
        QTest::newRow("update without a choice") << QStringList{"update"} << "update takes either --all or --serial N."
                                                 << "zentuflash update";
        // No device with serial number 1 is attached either, but the contradiction in the command
        // line is reported, since the arguments are judged before a device library is called.
        QTest::newRow("update with both")
            << QStringList{"update", "--all", "--serial", "1"} << "update takes either --all or --serial N."
            << "zentuflash update";
        QTest::newRow("reinstall with serial")
            << QStringList{"update", "--serial", "1", "--reinstall"}
            << "--reinstall goes with --all; --serial takes a device whatever its versions."
            << "zentuflash update";
        QTest::newRow("identify without serial") << QStringList{"identify"} << "identify takes one --serial N."
                                                 << "zentuflash identify";
        // The first word picks the command; a second one is an argument too many, so the pointer
        // goes to the help of list and not to that of update.
        QTest::newRow("second command") << QStringList{"list", "update"} << "Unexpected argument \"update\"."
                                        << "zentuflash list";
        QTest::newRow("serial without value") << QStringList{"update", "--serial"} << "Missing value after '--serial'."
                                              << "zentuflash update";
        // The same wrong serial gets the same answer from every command.
        for (const char* command : {"update", "identify", "history"}) {
            QTest::addRow("%s: serial not a number", command)
                << QStringList{command, "--serial", "abc"} << "The serial number \"abc\" is not a number."
                << QStringLiteral("zentuflash %1").arg(QLatin1String(command));
        }
        // 100000 is attached and correctly written, but a later wrong value still refuses the
        // whole command. Hexadecimal is not accepted as a number.
        QTest::newRow("update: a second serial not a number")
            << QStringList{"update", "--serial", "100000", "--serial", "0x10"}
            << "The serial number \"0x10\" is not a number."
            << "zentuflash update";
        // The argument holds a real ESC character. The message shows it as \x1b, the form list
        // uses for device names, so the terminal does not act on it.
        QTest::newRow("a control character in the argument is shown escaped")
            << QStringList{"list", "x\x1b[2J"} << "Unexpected argument \"x\\x1b[2J\"."
            << "zentuflash list";
        // The help column is empty, so the message must stand alone. The path is shown with the
        // system's own separators, which are backslashes on Windows.
        QTest::newRow("folder that is no folder")
            << QStringList{"list", "--packages", "/nonexistent/zentuflash"}
            << "The folder " + QDir::toNativeSeparators("/nonexistent/zentuflash") + " cannot be opened."
            << "";
    }

    // The line saying what is wrong and one pointing at the help, nothing
    // more; no device touched.
    void usageError()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(QString, help);
        TCliWorld world;
        QString error;
        // A card with a newer package is attached, so a command line let through by mistake would
        // find work to do. An empty world would make the check for a missing trace prove less.
        QVERIFY2(world.Prepare(CardWith("zmely_usb", 0, "11 22", "1.0.0"), {".:11:22"}, error), qPrintable(error));

        const TCliResult result = world.Run(arguments);

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QByteArray());
        QStringList expected{QStringLiteral("zentuflash: ") + message};
        if (!help.isEmpty())
            expected << QStringLiteral("Try '%1 --help' for more information.").arg(help);
        // The whole list is compared, so an additional line fails too. Skipping empty parts only
        // drops the piece after the last line feed.
        QCOMPARE(QString::fromLocal8Bit(result.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
        // cli.trace is where the simulated libraries log the calls of a run. That it does not
        // exist shows that no call reached them, not even one that only lists the devices.
        QVERIFY(!world.TraceExists(QStringLiteral("cli.trace")));
    }

    void help_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("usage");        // the first line
        QTest::addColumn<QStringList>("options");  // the options listed, in order
        QTest::addColumn<QStringList>("mentions"); // what else the help must say
        // Pieces that the help text must contain, shared by all rows: the program's help and each
        // command's help explain the exit codes.
        const QStringList exitCodes{"Exit codes: 0 done;", "4 device libraries missing"};
        QTest::newRow("program") << QStringList{"--help"} << "Usage: zentuflash <command> [options]"
                                 << QStringList{"-h, --help", "-v, --version", "--record <FILE>"}
                                 << exitCodes +
                                        QStringList{"  update       program devices", "'zentuflash <command> --help'"};
        QTest::newRow("program, -h") << QStringList{"-h"} << "Usage: zentuflash <command> [options]"
                                     << QStringList{"-h, --help", "-v, --version", "--record <FILE>"} << exitCodes;
        QTest::newRow("update, -? as on Windows")
            << QStringList{"update", "-?"}
            << "Usage: zentuflash update (--all [--reinstall] | --serial N ...) [--json] [--no-confirm | "
               "--confirm-timeout SECONDS] [--packages DIR] [--record FILE]"
            << QStringList{"--all",
                           "--reinstall",
                           "--serial <N>",
                           "--json",
                           "--no-confirm",
                           "--confirm-timeout <SECONDS>",
                           "--packages <DIR>",
                           "--record <FILE>",
                           "-h, --help"}
            << exitCodes;
        QTest::newRow("list") << QStringList{"list", "--help"}
                              << "Usage: zentuflash list [--json] [--packages DIR] [--record FILE]"
                              << QStringList{"--json", "--packages <DIR>", "--record <FILE>", "-h, --help"}
                              << exitCodes + QStringList{"\\t, \\n, \\r, \\\\ and \\xHH"};
        // With --help given, --all is not carried out. The phrase expected at the end spans a line
        // break, so wrapping the help text differently makes this row fail.
        QTest::newRow("update, help after its options")
            << QStringList{"update", "--all", "--help"}
            << "Usage: zentuflash update (--all [--reinstall] | --serial N ...) [--json] [--no-confirm | "
               "--confirm-timeout SECONDS] [--packages DIR] [--record FILE]"
            << QStringList{"--all",
                           "--reinstall",
                           "--serial <N>",
                           "--json",
                           "--no-confirm",
                           "--confirm-timeout <SECONDS>",
                           "--packages <DIR>",
                           "--record <FILE>",
                           "-h, --help"}
            << exitCodes + QStringList{"in the order that list shows them,\nwhatever the order of --serial."};
        // The option may stand before the command and still gives that command's help instead of
        // the program's.
        QTest::newRow("identify, help first")
            << QStringList{"--help", "identify"}
            << "Usage: zentuflash identify --serial N [--packages DIR] [--record FILE]"
            << QStringList{"--serial <N>", "--packages <DIR>", "--record <FILE>", "-h, --help"} << exitCodes;
        QTest::newRow("history") << QStringList{"history", "-h"} << "Usage: zentuflash history [--serial N] [--json]"
                                 << QStringList{"--serial <N>", "--json", "-h, --help"} << exitCodes;
    }

    // Each command's help lists its own options, no other; --help runs no command.
    void help()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, usage);
        QFETCH(QStringList, options);
        QFETCH(QStringList, mentions);
        TCliWorld world;
        const TCliResult result = world.Run(arguments);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray());
        const QStringList lines = result.OutLines();
        QCOMPARE(lines.value(0), usage);
        const QString text = QString::fromLocal8Bit(result.out);
        QStringList listed;
        // Without an "Options:" line indexOf() gives -1, so i starts at 0 and the condition i > 0
        // ends the loop at once; the empty list then fails the comparison. Otherwise the loop
        // starts on the line after the heading.
        for (qsizetype i = lines.indexOf(QStringLiteral("Options:")) + 1; i > 0 && i < lines.size(); ++i) {
            // The first empty line ends the block of options, so text further down that looks like
            // an option is not collected.
            if (lines[i].isEmpty())
                break;
            // Only a line with two blanks and a dash starts an option; wrapped description text
            // without that beginning is passed over. The name ends at the next two blanks, so
            // "--packages <DIR>" keeps the single blank inside it.
            if (lines[i].startsWith(QLatin1String("  -")))
                listed << lines[i].mid(2).section(QStringLiteral("  "), 0, 0);
        }
        QCOMPARE(listed, options);
        for (const QString& mention : mentions)
            QVERIFY2(text.contains(mention), qPrintable(mention));
        QVERIFY2(!text.contains(QLatin1String("help-all")), qPrintable(text));
        QVERIFY(!world.TraceExists(QStringLiteral("cli.trace")));
    }

    void version()
    {
        // The world is left without Prepare, as in the help test: neither needs a scenario or
        // packages to get its answer.
        TCliWorld world;
        const TCliResult result = world.Run({"--version"});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.OutLines(), QStringList{"zentuflash " ZF_PROJECT_VERSION});
        QCOMPARE(result.err, QByteArray());
    }

    void missingLibraries_data()
    {
        QTest::addColumn<QStringList>("full");    // copied from the complete stand-ins
        QTest::addColumn<QStringList>("partial"); // copied from those lacking a function
        QTest::addColumn<QStringList>("named");   // a line for each, in this order
        const QString bus = BusLibraryFileName();
        const QString vaxo = VaxoLibraryFileName();
        const QString zentu = ZentuLibraryFileName();
        QTest::newRow("none") << QStringList() << QStringList() << QStringList{bus, vaxo, zentu};
        QTest::newRow("both flashing libraries") << QStringList{bus} << QStringList() << QStringList{vaxo, zentu};
        // Here the file exists but lacks one function, which makes the library as unusable as a
        // missing file. The part before the colon is the file name, which the checks below cut off
        // to build the start of the line.
        QTest::newRow("one lacks a function")
            << QStringList{bus, vaxo} << QStringList{zentu} << QStringList{zentu + ": " + "the function matchIniZentu"};
    }

    // One line for each library that cannot be used, naming it and why, then
    // what to do; each with the program's name; exit code 4.
    void missingLibraries()
    {
        QFETCH(QStringList, full);
        QFETCH(QStringList, partial);
        QFETCH(QStringList, named);
        QTemporaryDir dir;
        const QString program = dir.filePath(QFileInfo(TCliWorld::CliProgram()).fileName());
        // The program looks for the device libraries beside itself, so a copy in an empty folder
        // finds just those that the row puts there.
        QVERIFY(QFile::copy(TCliWorld::CliProgram(), program));
        // The first word of each pair is also the name of the folder below ZF_FAKES_DIR from which
        // that row's files are copied.
        for (const auto& [set, files] :
             {std::pair{QStringLiteral("full"), full}, {QStringLiteral("partial"), partial}}) {
            for (const QString& file : files)
                QVERIFY(QFile::copy(QStringLiteral(ZF_FAKES_DIR "/%1/%2").arg(set, file), dir.filePath(file)));
        }
        // The test loads the same folder through the program's own loader to get the expected
        // texts, so the reason given for each failure does not have to be spelled out here.
        TLoadResult expected = LoadDeviceLibraries(dir.path());
        QVERIFY(!expected.ok);
        // Releases whatever did load, such as the bus library in the second row, before the
        // program starts and before the temporary folder is removed; Windows does not delete the
        // file of a loaded library.
        UnloadDeviceLibraries(expected);
        TCliWorld world;

        const TCliResult result = world.Run({"list"}, program);

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 4);
        QCOMPARE(result.out, QByteArray());
        const QStringList lines = QString::fromLocal8Bit(result.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line for each unusable library and one line of advice. Checking the number first
        // keeps the indexing in the loop within the list.
        QCOMPARE(lines.size(), named.size() + 1);
        for (qsizetype i = 0; i < named.size(); ++i) {
            QVERIFY2(lines[i].startsWith(QStringLiteral("zentuflash: The device library ") +
                                         named[i].section(QLatin1Char(':'), 0, 0) +
                                         QStringLiteral(" could not be loaded: ")),
                     qPrintable(lines[i]));
            QVERIFY2(lines[i].contains(named[i]), qPrintable(lines[i]));
            // The whole line must equal the loader's own text after the program's name. value()
            // gives an empty string if the loader reported fewer problems, which fails the
            // comparison instead of reading past the end.
            QCOMPARE(lines[i], QStringLiteral("zentuflash: ") + expected.problems.value(i));
        }
        QCOMPARE(lines.last(), QStringLiteral("zentuflash: ") + expected.advice);
        QVERIFY2(lines.last().contains(QStringLiteral("drivers must be installed")), qPrintable(lines.last()));
    }

    // The device of the serial given blinks; no other is opened.
    void identify()
    {
        TCliWorld world;
        QString error;
        // No packages are prepared: identifying a device does not depend on having firmware for
        // it.
        QVERIFY2(world.Prepare(CardWith("zmely_usb", 0, "11 22", "1.0.0") + CardWith("zmell_usb", 1, "5 6 7", "1.0.0"),
                               {}, error),
                 qPrintable(error));

        const TCliResult result = world.Run({"identify", "--serial", "100011"});

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.OutLines(), QStringList{"Flashing the LEDs of 100011 Simulated CAN interface"});
        const QStringList opened = world.TraceCalls("busOpenChannel");
        QCOMPARE(opened.size(), 1);
        // Serial 100011 is card 1, and the first argument of the call is 1. Together with the
        // single opened channel this shows that card 0 was left alone.
        QVERIFY2(opened.first().contains("busOpenChannel(1, "), qPrintable(opened.first()));
        // The exact number of calls catches blinking that stops early as well as blinking that
        // goes on too long.
        QCOMPARE(world.TraceCalls("busFlashLeds").size(), 10);
    }

    // A history that cannot be read: the path once with the system's reason,
    // exit code 1 as the manual page lists it.
    void unreadableHistory()
    {
#if defined(Q_OS_WIN)
        QSKIP("Wine sets LOCALAPPDATA from its prefix, so the runs of every test share one history there.");
#endif
        TCliWorld world;
        const QString path = world.RunsFolder() + "/history.jsonl";
        // mkpath() also creates the runs folder above it. A folder in the file's place cannot be
        // read as a file by any user, whereas taking away the read permission would not stop root.
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be

        const TCliResult result = world.Run({"history"});

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QByteArray());
        const QString message = QString::fromLocal8Bit(result.err);
        QVERIFY2(message.startsWith(
                     QStringLiteral("zentuflash: The history %1 cannot be read: ").arg(QDir::toNativeSeparators(path))),
                 qPrintable(message));
        // The system's reason must not bring the path a second time, and the next check keeps the
        // message to a single line.
        QCOMPARE(message.count(QStringLiteral("history.jsonl")), 1);
        QCOMPARE(message.count(QLatin1Char('\n')), 1);
    }

    // history reads what this world's runs left, newest first, and needs no
    // device library: it runs beside a wizard or an update.
    void history()
    {
#if defined(Q_OS_WIN)
        QSKIP("Wine sets LOCALAPPDATA from its prefix, so the runs of every test share one history there.");
#endif
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(CardWith("zmely_usb", 0, "11 22", "1.0.0") + CardWith("zmell_usb", 1, "5 6 7", "1.0.0"),
                               {".:11:22", "tarn:5:6:7"}, error),
                 qPrintable(error));

        // Before the first update there is no history file, which counts as nothing to do with
        // exit code 3, unlike the unreadable history that gives 1.
        const TCliResult none = world.Run({"history"});
        QCOMPARE(none.exitCode, 3);
        QCOMPARE(QString::fromLocal8Bit(none.err).trimmed(), QStringLiteral("zentuflash: No update is recorded."));

        QCOMPARE(world.Run({"update", "--serial", "100011"}).exitCode, 0);
        // This run programs both cards, card 1 included, although the run before has just updated
        // it: the simulated cards start again from the scenario with firmware 1.0.0.
        QCOMPARE(world.Run({"update", "--all"}).exitCode, 0);

        const TCliResult text = world.Run({"history"});
        QCOMPARE(text.exitCode, 0);
        const QStringList lines = text.OutLines();
        // One device from the first run and two from the second. Within a run the order is
        // reversed as well: card 1 was programmed after card 0 and therefore comes first.
        QCOMPARE(lines.size(), 3);
        // The second run's devices, then the first run's.
        QVERIFY2(lines[0].contains("serial 100011  Simulated CAN interface  1.0.0 -> 7.7.7  programmed"),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].contains("serial 100000 "), qPrintable(lines[1]));
        QVERIFY2(lines[2].contains("serial 100011 "), qPrintable(lines[2]));
        QVERIFY(lines[0].section(QLatin1Char('['), 1) != lines[2].section(QLatin1Char('['), 1)); // two records

        const TCliResult json = world.Run({"history", "--json", "--serial", "100011"});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray entries = QJsonDocument::fromJson(json.out).array();
        // One entry from each of the two runs; the serial number filter leaves out card 0, which
        // was part of the second run only.
        QCOMPARE(entries.size(), 2);
        const QJsonObject newest = entries.at(0).toObject();
        QVERIFY(newest["serial"].isDouble()); // as in list --json and update --json
        QCOMPARE(newest["serial"].toInteger(), 100011);
        QCOMPARE(newest["firmware_before"].toString(), QStringLiteral("1.0.0"));
        QCOMPARE(newest["package_version"].toString(), QStringLiteral("7.7.7"));
        QCOMPARE(newest["result"].toString(), QStringLiteral("programmed"));
        // The default of -1 matters because 0 is the value for success: without it a missing
        // return code would pass as a good one.
        QCOMPARE(newest["return_code"].toInt(-1), 0);
        // The record the history names holds the run's rows.
        const QString record = world.RunsFolder() + "/" + newest["record"].toString();
        // The record's name is relative to the runs folder. If it pointed to no file, ReadText
        // would give an empty string and this check would fail, showing the path.
        QVERIFY2(ReadText(record).contains("Simulated CAN interface, serial 100011, firmware 1.0.0, package 7.7.7"),
                 qPrintable(record));

        const TCliResult other = world.Run({"history", "--serial", "999999"});
        // An unknown serial number is treated like an empty history and not as a wrong command
        // line, so it gives 3 and not 2.
        QCOMPARE(other.exitCode, 3);
        QCOMPARE(other.out, QByteArray());

        // No device library is loaded: the simulator writes no trace.
        QProcess& alone = world.Start({"history"}, TCliWorld::CliProgram(), QStringLiteral("history.trace"));
        QVERIFY(alone.waitForFinished(30000));
        QCOMPARE(alone.exitCode(), 0);
        // The separate trace name is needed because the updates above have already written to the
        // usual one, whose existence would prove nothing about this run.
        QVERIFY(!world.TraceExists(QStringLiteral("history.trace")));
    }
};

// Sets up a QCoreApplication and no GUI application: these tests start processes but open no
// window, so they also run without a display.
QTEST_GUILESS_MAIN(TstCliCommands)
#include "tst_cli_commands.moc"
