// Recordings made by the programs themselves (zentuflash --record, the wizard's
// --record and ZENTUFLASH_RECORD) and replayed by the simulated libraries
// (ZELSIM_REPLAY): zentuflash and the wizard replay each other's recordings
// with the traces of their own runs, the demo's recording reproduces its
// failure in both, a killed run leaves a recording that reads, and a
// recording that does not fit is reported.

#include "devlibs/recording_format.h"
#include "tests/support/cli_world.h"
#include "tests/support/replay_world.h"
#include "tests/support/update_run_world.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>

using run_world::Card;

namespace {

const QString kDemoRecording = QStringLiteral(ZF_SOURCE_DIR "/demo/recordings/unplugged-during-update.jsonl");
const QString kTwoCards = Card("zmely_usb", 0, "11 22") + Card("zmell_usb", 1, "5 6 7");
const QStringList kTwoPackages = {".:11:22", "tarn:5:6:7"};
const QString kTarnListed = QStringLiteral(
    "    6: Quorin USB/1 Tarn, driver zmell_usb, card 2, channel 0 on its card, serial 118830, firmware 2.3.61");

recording::TRecording Read(const QByteArray& text, QString* error = nullptr)
{
    recording::TRecording recording;
    std::string reason;
    if (!recording::ReadRecording(std::string_view(text.constData(), size_t(text.size())), recording, reason) &&
        error != nullptr)
        *error = QString::fromStdString(reason);
    return recording;
}

// The simulator's trace file of a world's program, as two runs are compared.
QStringList TraceOf(const TCliWorld& world, const QString& trace, const QString& packageFolder = {})
{
    return ComparableCalls(SimFixture::ParseTrace(ReadFile(QDir(world.Folder()).filePath(trace))),
                           packageFolder.isEmpty() ? world.Folder() : packageFolder);
}

// zentuflash in world answering from a recording, at once, with a trace file of its own.
TCliResult RunReplaying(TCliWorld& world, const QString& recording, const QStringList& arguments)
{
    world.overrides.insert(QStringLiteral("ZELSIM_REPLAY"), recording);
    world.overrides.insert(QStringLiteral("ZELSIM_REPLAY_SPEED"), QStringLiteral("0"));
    world.overrides.insert(QStringLiteral("ZELSIM_TRACE_FILE"), QDir(world.Folder()).filePath("replay.trace"));
    return world.Run(arguments);
}

TReplayCase TwoCards()
{
    TReplayCase run;
    run.scenario = kTwoCards;
    run.packages = kTwoPackages;
    run.ticked = {0, 1};
    return run;
}

} // namespace

class TstCliReplay : public QObject {
    Q_OBJECT
    QTemporaryDir m_files;

    QString File(const QString& name) const { return m_files.filePath(name); }

private slots:
    // The recording is named from where zentuflash started, its working
    // directories from the package folder; replayed, the same calls, output
    // and exit code again.
    void zentuflashReplaysItsOwnRecording()
    {
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(Card("zmely_usb", 0, "11 22", "fail_after_blocks = 1\nprogram_result = 9") +
                                   Card("zmell_usb", 1, "5 6 7"),
                               {}, error),
                 qPrintable(error));
        const QString packages = QDir(world.Folder()).filePath(QStringLiteral("packages"));
        for (const QString& package : kTwoPackages)
            QVERIFY(run_world::WritePackage(packages, package));

        const TCliResult recorded = world.Run({"--record", "run.jsonl", "--packages", "packages", "update", "--all"});
        const TCliResult replayed = RunReplaying(world, QDir(world.Folder()).filePath("run.jsonl"),
                                                 {"--packages", "packages", "update", "--all"});

        QCOMPARE(recorded.exitCode, 1);
        QVERIFY(!QFile::exists(QDir(packages).filePath("run.jsonl")));
        const QByteArray recording = ReadFile(QDir(world.Folder()).filePath("run.jsonl"));
        QVERIFY2(!recording.contains(world.Folder().toUtf8()), recording.constData());
        QString readError;
        const recording::TRecording read = Read(recording, &readError);
        QVERIFY2(readError.isEmpty(), qPrintable(readError));
        QCOMPARE(read.header.program, std::string("zentuflash " ZF_PROJECT_VERSION));
        QCOMPARE(read.header.folder, std::string("packages"));
        QVERIFY(read.ended);
        QStringList folders;
        for (const recording::TCall& call : read.calls) {
            if (call.function->program)
                folders << QString::fromStdString(call.cwd.value_or("none"));
        }
        QCOMPARE(folders, QStringList{"."}); // the first device fails; no further one is programmed
        QCOMPARE(replayed.exitCode, recorded.exitCode);
        QCOMPARE(replayed.out, recorded.out);
        QVERIFY2(!replayed.err.contains("zelsim: replay"), replayed.err.constData());
        const QStringList live = TraceOf(world, "cli.trace", packages);
        QVERIFY(live.size() > 20);
        QCOMPARE(TraceOf(world, "replay.trace", packages), live);
    }

    // The wizard's recording replayed in zentuflash gives zentuflash's own
    // calls: the wizard's one more initialisation at its start changes nothing.
    void wizardRecordingReplaysInZentuflash()
    {
        TWizardOutcome wizard;
        QString error;
        QVERIFY2(RunWizard(TwoCards(), {}, File("wizard.jsonl"), wizard, error), qPrintable(error));
        TCliWorld live, replay;
        QVERIFY2(live.Prepare(kTwoCards, kTwoPackages, error), qPrintable(error));
        QVERIFY2(replay.Prepare(QString(), kTwoPackages, error), qPrintable(error));

        const TCliResult own = live.Run({"update", "--all"});
        const TCliResult replayed = RunReplaying(replay, File("wizard.jsonl"), {"update", "--all"});

        QCOMPARE(own.exitCode, 0);
        QCOMPARE(replayed.exitCode, own.exitCode);
        QCOMPARE(replayed.out, own.out);
        QVERIFY2(!replayed.err.contains("zelsim: replay"), replayed.err.constData());
        QCOMPARE(TraceOf(replay, "replay.trace"), TraceOf(live, "cli.trace"));
    }

    // zentuflash's recording replayed in the wizard gives the wizard's own
    // calls, the list it rebuilds after the run included: zentuflash lists
    // the devices after its restarts too.
    void zentuflashRecordingReplaysInTheWizard()
    {
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(kTwoCards, kTwoPackages, error), qPrintable(error));
        QCOMPARE(world.Run({"--record", "cli.jsonl", "update", "--all"}).exitCode, 0);
        TWizardOutcome live, replayed;

        QVERIFY2(RunWizard(TwoCards(), {}, {}, live, error), qPrintable(error));
        QVERIFY2(RunWizard(TwoCards(), ReadFile(QDir(world.Folder()).filePath("cli.jsonl")), {}, replayed, error),
                 qPrintable(error));

        // zentuflash lists the devices after its restarts (the check of what
        // they run), so the recording now reaches into the wizard's rebuild
        // after the run: the calls agree up to where the recording ends.
        const QRegularExpression replayNote(QStringLiteral("^zelsim_replay\\("));
        const qsizetype ended = replayed.calls.indexOf(replayNote);
        const qsizetype compared = ended < 0 ? replayed.calls.size() : ended;
        QVERIFY2(compared > 20, qPrintable(replayed.calls.join(QLatin1Char('\n'))));
        QCOMPARE(replayed.calls.mid(0, compared), live.calls.mid(0, compared));
        QVERIFY2(live.calls.mid(0, compared).filter(QStringLiteral("busUnloadLibrary()")).size() >= 2,
                 qPrintable(replayed.calls.join(QLatin1Char('\n'))));
        QCOMPARE(replayed.log, live.log);
        QCOMPARE(replayed.status, QStringLiteral("Success!"));
    }

    // The demo's recording: the Tarn unplugged while it is programmed, in
    // zentuflash and in the wizard, on the demo's package folder.
    void demoRecordingReproducesItsFailure()
    {
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(QString(), {}, error), qPrintable(error));
        const TCliResult cli =
            RunReplaying(world, kDemoRecording, {"--packages", ZF_SOURCE_DIR "/demo", "update", "--all"});
        TReplayCase run;
        run.copyFolder = QStringLiteral(ZF_SOURCE_DIR "/demo");
        run.ticked = {0, 1, 2, 3, 4};
        TWizardOutcome wizard;
        QVERIFY2(RunWizard(run, ReadFile(kDemoRecording), {}, wizard, error), qPrintable(error));

        const QString unplugged = QStringLiteral("Error: device 2 stopped answering (was it unplugged?)");
        QCOMPARE(cli.exitCode, 1);
        QVERIFY2(cli.OutLines().contains(unplugged), cli.out.constData());
        QVERIFY2(cli.OutLines().contains(
                     QStringLiteral("118830 Quorin USB/1 Tarn: failed (error -24), restart failed (result -10)")),
                 cli.out.constData());
        QVERIFY2(!cli.err.contains("zelsim: replay"), cli.err.constData());
        QCOMPARE(wizard.rows, 5);
        QCOMPARE(wizard.status, QStringLiteral("Failure!"));
        QVERIFY2(wizard.log.contains(unplugged), qPrintable(wizard.log.join(QLatin1Char('\n'))));
        QCOMPARE(wizard.calls.filter(QStringLiteral("zelsim_replay(")), QStringList());
    }

    // Killed during a programming call, zentuflash leaves every line written
    // before: the call that began, and the progress it printed (the recorder
    // writes a text before the program shows it).
    void killedRunLeavesARecordingThatReads()
    {
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(Card("zmely_usb", 0, "11 22", {}, 30000), {".:11:22"}, error), qPrintable(error));
        QProcess& process = world.Start({"--record", "killed.jsonl", "update", "--all"});
        QByteArray out;
        QVERIFY(TCliWorld::WaitForOutput(process, "Package zentuflash.ini", out));
        process.kill();
        QVERIFY(process.waitForFinished(10000));

        const QString file = QDir(world.Folder()).filePath("killed.jsonl");
        QString readError;
        const recording::TRecording read = Read(ReadFile(file), &readError);
        QVERIFY2(readError.isEmpty(), qPrintable(readError));
        QVERIFY(!read.ended);
        QVERIFY(read.unfinished.has_value());
        QCOMPARE(read.unfinished->function->name, std::string_view("DoProgramZentu"));
        QVERIFY(!read.trailingPrints.empty());
        QCOMPARE(read.trailingPrints.front().text, std::string("zentu_flash: programming device 0"));
        const TCliResult info = world.Run({"replay-info", file});
        QCOMPARE(info.exitCode, 0);
        QVERIFY2(info.out.contains("the recording stops without its end line"), info.out.constData());
        QVERIFY2(info.out.contains("DoProgramZentu(\"zmely\", 0) in . began at "), info.out.constData());
        QVERIFY2(info.out.contains("and never returned"), info.out.constData());
    }

    // change: how a recording of "list" is spoilt.
    void replayProblemsAreReported_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reported");
        QTest::newRow("another format version")
            << "version 2"
            << "line 1: the recording is of format version 2; this program reads version 1; no devices are attached";
        QTest::newRow("a broken line") << "broken line 2"
                                       << "line 2: a key is missing at column 2; no devices are attached";
        QTest::newRow("calls that differ")
            << "items swapped"
            << "expected busGetChannelData(0, 4, ..., 4) (line 5 of the recording) but got busGetChannelData(0, 6, "
               "..., 4); from here on every call answers as a device that is gone";
    }

    // Whatever is wrong, no device is listed and standard error says why.
    void replayProblemsAreReported()
    {
        QFETCH(QString, change);
        QFETCH(QString, reported);
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(kTwoCards, kTwoPackages, error), qPrintable(error));
        QCOMPARE(world.Run({"--record", "list.jsonl", "list"}).exitCode, 0);
        const QString file = QDir(world.Folder()).filePath("list.jsonl");
        QList<QByteArray> lines = ReadFile(file).split('\n');
        if (change == QLatin1String("version 2"))
            lines[0].replace("\"version\":1", "\"version\":2");
        else if (change == QLatin1String("broken line 2"))
            lines[1] = "{" + lines[1];
        else
            std::swap(lines[4], lines[5]);
        QVERIFY(WriteFile(file, lines.join('\n')));

        const TCliResult result = RunReplaying(world, file, {"list"});

        QCOMPARE(result.exitCode, 3);
        QVERIFY2(result.err.contains(
                     ("zelsim: replay: " +
                      (change == QLatin1String("items swapped") ? QString() : file + QStringLiteral(": ")) + reported)
                         .toLocal8Bit()),
                 result.err.constData());
    }

    void replayInfo_data()
    {
        QTest::addColumn<QString>("file"); // "<broken>": a recording with a broken second line
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("the demo's recording")
            << kDemoRecording << 0
            << QStringList{
                   QStringLiteral("Recorded by zentuflash_gui %1 on ").arg(ZF_PROJECT_VERSION),
                   " in the package folder \"demo\" (format version 1)",
                   kTarnListed,
                   "  GetEan(2, ..., ..., ...) gave 301 1 2 (result 0): vaxoflash.ini 2, tarn/vaxoflash.ini fits",
                   "  DoProgram(2) in tarn at ",
                   ": -24 after ",
                   "s  Error: device 2 stopped answering (was it unplugged?)",
                   "Gaps of more than a second:\n  "};
        QTest::newRow("a broken line") << "<broken>" << 1
                                       << QStringList{"cannot be read: line 2: a key is missing at column 2"};
        QTest::newRow("no such file") << "missing.jsonl" << 1 << QStringList{"missing.jsonl cannot be read: "};
    }

    void replayInfo()
    {
        QFETCH(QString, file);
        QFETCH(int, exitCode);
        QFETCH(QStringList, shown);
        TCliWorld world;
        if (file == QLatin1String("<broken>")) {
            file = QDir(world.Folder()).filePath("broken.jsonl");
            QList<QByteArray> lines = ReadFile(kDemoRecording).split('\n');
            lines[1] = "{" + lines[1];
            QVERIFY(WriteFile(file, lines.join('\n')));
        }

        const TCliResult result = world.Run({"replay-info", file});

        QCOMPARE(result.exitCode, exitCode);
        const QString text = QString::fromLocal8Bit(exitCode == 0 ? result.out : result.err);
        for (const QString& part : shown)
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral("\n---\n") + text));
    }

    // The wizard records from its start, into a file named from where it started.
    void wizardRecordsWhenAsked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("variable"); // ZENTUFLASH_RECORD
        QTest::newRow("--record FILE") << QStringList{"--record", "wizard.jsonl", "packages"} << QString();
        QTest::newRow("ZENTUFLASH_RECORD") << QStringList{"packages"} << "wizard.jsonl";
    }

    void wizardRecordsWhenAsked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, variable);
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(kTwoCards, {}, error), qPrintable(error));
        for (const QString& package : kTwoPackages)
            QVERIFY(run_world::WritePackage(QDir(world.Folder()).filePath("packages"), package));
        if (!variable.isEmpty())
            world.overrides.insert(QStringLiteral("ZENTUFLASH_RECORD"), variable);
        const QString file = QDir(world.Folder()).filePath("wizard.jsonl");

        QProcess& wizard = world.Start(arguments, TCliWorld::WizardProgram());
        // Listed, with its packages looked up, and initialised once more: the start is over.
        const QDeadlineTimer deadline(60000);
        while (ReadFile(file).count("\"call\":\"busInitializeLibrary\"") < 2 && !deadline.hasExpired() &&
               wizard.state() == QProcess::Running)
            QThread::msleep(50);
        wizard.kill();
        wizard.waitForFinished(10000);

        const QByteArray recording = ReadFile(file);
        QString readError;
        const recording::TRecording read = Read(recording, &readError);
        QVERIFY2(readError.isEmpty(), qPrintable(readError));
        QCOMPARE(read.header.program, std::string("zentuflash_gui " ZF_PROJECT_VERSION));
        QCOMPARE(read.header.folder, std::string("packages"));
        QVERIFY2(recording.count("\"call\":\"busInitializeLibrary\"") == 2, recording.constData());
        QVERIFY2(
            recording.contains(QByteArray("\"call\":\"matchIni\",\"args\":[\"tarn") + QDir::separator().toLatin1()),
            recording.constData());
        QVERIFY2(!recording.contains(world.Folder().toUtf8()), recording.constData());
    }

    // A recording that cannot be written is said before any device is touched.
    void unwritableRecordingIsRefused()
    {
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(kTwoCards, kTwoPackages, error), qPrintable(error));
        const QString file = QDir(world.Folder()).filePath("missing/run.jsonl");

        const TCliResult result = world.Run({"--record", file, "update", "--all"});

        QCOMPARE(result.exitCode, 2);
        QVERIFY2(
            result.err.startsWith(
                ("zentuflash: The recording " + QDir::toNativeSeparators(file) + " cannot be written: ").toLocal8Bit()),
            result.err.constData());
        QCOMPARE(world.TraceCalls(QStringLiteral("busUnloadLibrary")), QStringList());
    }
};

QTEST_MAIN(TstCliReplay)
#include "tst_cli_replay.moc"
