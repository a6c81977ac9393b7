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

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A card of the default name with the firmware given; serial 100000 + 11 x card.
QString CardWith(const QString& driver, int card, const QString& identity, const QString& firmware,
                 const QString& extra = {})
{
    return Card(driver, card, identity, QStringLiteral("firmware = %1\n%2").arg(firmware, extra));
}

const QString kDevice = QStringLiteral("Simulated CAN interface");

// The program's path as the system handed it over, in either form of separator.
bool IsUsageLine(const QString& line)
{
    return line.startsWith(QLatin1String("Usage: ")) &&
           (line.endsWith(QLatin1String("zentuflash [options] command")) ||
            line.endsWith(QLatin1String("zentuflash.exe [options] command")));
}

QString Result(int card, const QString& what)
{
    return QStringLiteral("%1 %2: %3").arg(100000 + 11 * card).arg(kDevice, what);
}

} // namespace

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
        const QStringList rows = {"Quorin USB/2 Talvex\t210417\t3.10.200\t3.12.415\tmzentu",
                                  "Quorin PCIe/4 Talvex\t305522\t5.2.88\t5.3.120\tpcie",
                                  "Quorin USB/1 Tarn\t118830\t2.3.61\t2.4.77\ttarn",
                                  "Quorin USB/1 Tarn v2\t131207\t4.0.9\t4.1.12\ttarnv2",
                                  "Quorin USB/2 Talvex Rapid\t402288\t5.1.18\t5.2.30\t.",
                                  "Quorin USB/2 Talvex (prototype)\t700007\t0.9.1\t\t"};
        if (!json) {
            QCOMPARE(result.OutLines(), rows);
            return;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(result.out, &parseError);
        QVERIFY2(document.isArray(), qPrintable(parseError.errorString()));
        QStringList fromJson;
        for (const auto& value : document.array()) {
            const QJsonObject device = value.toObject();
            QCOMPARE(device.keys(), QStringList({"card", "channel", "device", "driver", "firmware", "newer",
                                                 "package_folder", "package_version", "serial"}));
            fromJson << QStringList{device["device"].toString(), QString::number(device["serial"].toInteger()),
                                    device["firmware"].toString(), device["package_version"].toString(),
                                    device["package_folder"].toString()}
                            .join(QLatin1Char('\t'));
            QCOMPARE(device["newer"].toBool(), !device["package_version"].toString().isEmpty());
        }
        QCOMPARE(fromJson, rows);
        const QJsonObject pcie = document.array().at(1).toObject();
        QCOMPARE(pcie["card"].toInt(), 1);
        QCOMPARE(pcie["channel"].toInt(), 2); // the card's first channel, after the two of card 0
        QCOMPARE(pcie["driver"].toString(), QStringLiteral("zmelf"));
    }

    void updateRun_data()
    {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("results"); // the last lines of standard output
        QTest::addColumn<int>("programmed");
        QTest::addColumn<int>("restarted");
        QTest::addColumn<QString>("error"); // in standard error

        const QString two = CardWith("zmely_usb", 0, "11 22", "1.0.0") + CardWith("zmell_usb", 1, "5 6 7", "1.0.0");
        const QStringList twoPackages = {".:11:22", "tarn:5:6:7"};
        const QStringList all = {"update", "--all"};
        QTest::newRow("both newer: programmed and restarted")
            << two << twoPackages << all << 0
            << QStringList{Result(0, "programmed 7.7.7, restarted"), Result(1, "programmed 7.7.7, restarted")} << 2 << 2
            << "";
        QTest::newRow("first fails: the second is not programmed, both restarted")
            << CardWith("zmely_usb", 0, "11 22", "1.0.0", "program_result = 5") +
                   CardWith("zmell_usb", 1, "5 6 7", "1.0.0")
            << twoPackages << all << 1
            << QStringList{Result(0, "failed (error 5), restarted"), Result(1, "not programmed, restarted")} << 1 << 2
            << "";
        const QString versions =
            CardWith("zmely_usb", 0, "11 22", "7.7.7") + CardWith("zmely_usb", 1, "11 23", "8.0.0") +
            CardWith("zmely_usb", 2, "11 24", "7.7.10") + CardWith("zmely_usb", 3, "11 25", "7.7.6");
        const QStringList fourPackages = {"mzentu:11:22, 11:23, 11:24, 11:25"};
        QTest::newRow("--all: only newer, numbers not text")
            << versions << fourPackages << all << 0 << QStringList{Result(3, "programmed 7.7.7, restarted")} << 1 << 1
            << "";
        QTest::newRow("--all --reinstall: the same version too, never an older one")
            << versions << fourPackages << QStringList{"update", "--all", "--reinstall"} << 0
            << QStringList{Result(0, "programmed 7.7.7, restarted"), Result(3, "programmed 7.7.7, restarted")} << 2 << 2
            << "";
        QTest::newRow("--serial takes an older package")
            << versions << fourPackages << QStringList{"update", "--serial", "100011"} << 0
            << QStringList{Result(1, "programmed 7.7.7, restarted")} << 1 << 1 << "";
        QTest::newRow("--serial twice, in list order")
            << versions << fourPackages << QStringList{"update", "--serial", "100033", "--serial", "100000"} << 0
            << QStringList{Result(0, "programmed 7.7.7, restarted"), Result(3, "programmed 7.7.7, restarted")} << 2 << 2
            << "";
        QTest::newRow("power cycle from pcie: the notice as text")
            << CardWith("zmelf_pcie", 0, "11 22", "1.0.0") << QStringList{"pcie:11:22"} << all << 0
            << QStringList{Result(0, "programmed 7.7.7, restarted"), update::kPowerCycleNotice} << 1 << 1 << "";
        QTest::newRow("nothing newer: 3")
            << CardWith("zmely_usb", 0, "11 22", "7.7.7") << QStringList{".:11:22"} << all << 3 << QStringList() << 0
            << 0 << "No device has a newer package; nothing to do.";
        QTest::newRow("no device: 3") << QString() << twoPackages << all << 3 << QStringList() << 0 << 0
                                      << "No device is attached; nothing to do.";
        QTest::newRow("serial not attached: nothing programmed")
            << two << twoPackages << QStringList{"update", "--serial", "100000", "--serial", "4242"} << 2
            << QStringList() << 0 << 0 << "No device with serial number 4242 is attached. Nothing was programmed.";
        QTest::newRow("serial without a package: nothing programmed")
            << two << QStringList{".:11:22"} << QStringList{"update", "--serial", "100000", "--serial", "100011"} << 2
            << QStringList() << 0 << 0
            << "No package in this folder fits the device with serial number 100011 (Simulated CAN interface). "
               "Nothing was programmed.";
        QTest::newRow("serial not a number")
            << two << twoPackages << QStringList{"update", "--serial", "0x10"} << 2 << QStringList() << 0 << 0
            << "The serial number \"0x10\" is not a number. Nothing was programmed.";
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
        QCOMPARE(lines.mid(lines.size() - results.size()), results);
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

    // With --json the standard output is one document; the progress goes to
    // standard error.
    void updateJson()
    {
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(CardWith("zmely_usb", 0, "11 22", "1.0.0", "program_result = 3") +
                                   CardWith("zmell_usb", 1, "5 6 7", "1.0.0"),
                               {".:11:22", "tarn:5:6:7"}, error),
                 qPrintable(error));

        const TCliResult result = world.Run({"update", "--all", "--json"});

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QJsonParseError parseError;
        const QJsonObject document = QJsonDocument::fromJson(result.out, &parseError).object();
        QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));
        QCOMPARE(document["success"].toBool(true), false);
        QCOMPARE(document["stopped"].toBool(true), false);
        QCOMPARE(document["error"].toString(), QString());
        const QJsonArray devices = document["devices"].toArray();
        QCOMPARE(devices.size(), 2);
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
        QTest::newRow("no command") << QStringList() << "No command given.";
        QTest::newRow("unknown command") << QStringList{"flash"} << "Unknown command \"flash\".";
        QTest::newRow("unknown option") << QStringList{"list", "--fast"} << "Unknown option 'fast'.";
        QTest::newRow("option of another command") << QStringList{"list", "--all"} << "list does not take --all.";
        QTest::newRow("update without a choice") << QStringList{"update"} << "update takes either --all or --serial N.";
        QTest::newRow("update with both")
            << QStringList{"update", "--all", "--serial", "1"} << "update takes either --all or --serial N.";
        QTest::newRow("reinstall with serial")
            << QStringList{"update", "--serial", "1", "--reinstall"}
            << "--reinstall goes with --all; --serial takes a device whatever its versions.";
        QTest::newRow("identify without serial") << QStringList{"identify"} << "identify takes one --serial N.";
        QTest::newRow("second command") << QStringList{"list", "update"} << "Unexpected argument \"update\".";
        QTest::newRow("serial without value") << QStringList{"update", "--serial"} << "Missing value after '--serial'.";
        QTest::newRow("folder that is no folder")
            << QStringList{"list", "--packages", "/nonexistent/zentuflash"}
            << "The folder " + QDir::toNativeSeparators("/nonexistent/zentuflash") + " cannot be opened.";
    }

    // One line saying what is wrong, the usage below it; no device touched.
    void usageError()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(CardWith("zmely_usb", 0, "11 22", "1.0.0"), {".:11:22"}, error), qPrintable(error));

        const TCliResult result = world.Run(arguments);

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QByteArray());
        const QStringList lines = QString::fromLocal8Bit(result.err).split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("zentuflash: ") + message);
        if (!message.startsWith(QLatin1String("The folder")))
            QVERIFY(IsUsageLine(lines.value(2)));
        QVERIFY(!world.TraceExists(QStringLiteral("cli.trace")));
    }

    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("help") << "--help"
                              << ""; // the usage line
        QTest::newRow("version") << "--version"
                                 << "zentuflash " ZF_PROJECT_VERSION;
    }

    void helpAndVersion()
    {
        QFETCH(QString, argument);
        QFETCH(QString, firstLine);
        TCliWorld world;
        const TCliResult result = world.Run({argument});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        if (firstLine.isEmpty())
            QVERIFY(IsUsageLine(result.OutLines().value(0)));
        else
            QCOMPARE(result.OutLines().value(0), firstLine);
        QCOMPARE(result.err, QByteArray());
    }

    void missingLibraries_data()
    {
        QTest::addColumn<QString>("libraries"); // the set beside the program, "" for none
        QTest::newRow("none") << "";
        QTest::newRow("one lacks a function") << "partial";
    }

    // The wizard's message, on standard error, exit code 4.
    void missingLibraries()
    {
        QFETCH(QString, libraries);
        QTemporaryDir dir;
        const QString program = dir.filePath(QFileInfo(TCliWorld::CliProgram()).fileName());
        QVERIFY(QFile::copy(TCliWorld::CliProgram(), program));
        // The complete set, with the one lacking a function in place of its library.
        for (const QString& set : {QStringLiteral("full"), libraries}) {
            if (libraries.isEmpty())
                break;
            const QDir fakes(QStringLiteral(ZF_FAKES_DIR "/") + set);
            for (const QString& file : fakes.entryList(QDir::Files)) {
                QFile::remove(dir.filePath(file));
                QVERIFY(QFile::copy(fakes.filePath(file), dir.filePath(file)));
            }
        }
        TLoadResult expected = LoadDeviceLibraries(dir.path());
        QVERIFY(!expected.ok);
        UnloadDeviceLibraries(expected);
        TCliWorld world;

        const TCliResult result = world.Run({"list"}, program);

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 4);
        QCOMPARE(QString::fromLocal8Bit(result.err).trimmed(), expected.message.trimmed());
        QCOMPARE(result.out, QByteArray());
    }

    // The device of the serial given blinks; no other is opened.
    void identify()
    {
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(CardWith("zmely_usb", 0, "11 22", "1.0.0") + CardWith("zmell_usb", 1, "5 6 7", "1.0.0"),
                               {}, error),
                 qPrintable(error));

        const TCliResult result = world.Run({"identify", "--serial", "100011"});

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.OutLines(), QStringList{"Flashing the LEDs of 100011 Simulated CAN interface"});
        const QStringList opened = world.TraceCalls("busOpenChannel");
        QCOMPARE(opened.size(), 1);
        QVERIFY2(opened.first().contains("busOpenChannel(1, "), qPrintable(opened.first()));
        QCOMPARE(world.TraceCalls("busFlashLeds").size(), 10);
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

        const TCliResult none = world.Run({"history"});
        QCOMPARE(none.exitCode, 3);
        QCOMPARE(QString::fromLocal8Bit(none.err).trimmed(), QStringLiteral("zentuflash: No update is recorded."));

        QCOMPARE(world.Run({"update", "--serial", "100011"}).exitCode, 0);
        QCOMPARE(world.Run({"update", "--all"}).exitCode, 0);

        const TCliResult text = world.Run({"history"});
        QCOMPARE(text.exitCode, 0);
        const QStringList lines = text.OutLines();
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
        QCOMPARE(entries.size(), 2);
        const QJsonObject newest = entries.at(0).toObject();
        QCOMPARE(newest["serial"].toString(), QStringLiteral("100011"));
        QCOMPARE(newest["firmware_before"].toString(), QStringLiteral("1.0.0"));
        QCOMPARE(newest["package_version"].toString(), QStringLiteral("7.7.7"));
        QCOMPARE(newest["result"].toString(), QStringLiteral("programmed"));
        QCOMPARE(newest["return_code"].toInt(-1), 0);
        // The record the history names holds the run's rows.
        const QString record = world.Folder() + "/state/zentuflash/runs/" + newest["record"].toString();
        QVERIFY2(ReadText(record).contains("Simulated CAN interface, serial 100011, firmware 1.0.0, package 7.7.7"),
                 qPrintable(record));

        const TCliResult other = world.Run({"history", "--serial", "999999"});
        QCOMPARE(other.exitCode, 3);
        QCOMPARE(other.out, QByteArray());

        // No device library is loaded: the simulator writes no trace.
        QProcess& alone = world.Start({"history"}, TCliWorld::CliProgram(), QStringLiteral("history.trace"));
        QVERIFY(alone.waitForFinished(30000));
        QCOMPARE(alone.exitCode(), 0);
        QVERIFY(!world.TraceExists(QStringLiteral("history.trace")));
    }
};

QTEST_GUILESS_MAIN(TstCliCommands)
#include "tst_cli_commands.moc"
