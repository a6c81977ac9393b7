// Recording at the library boundary and replay on the simulated libraries:
// a wizard run made through the recorder makes the same calls with the same
// results as one made without; the recording, replayed, gives the same calls,
// results, threads, written values, log and tones again; a recording whose
// calls differ from the program's is reported at the first difference.

#include "devlibs/recording_format.h"
#include "tests/support/replay_world.h"
#include "tests/support/update_run_world.h"

#include <QRegularExpression>
#include <QtTest>

using run_world::Card;

Q_DECLARE_METATYPE(TReplayCase)

namespace {

// The demo's world, quick: short programming calls and no state file, so
// that every run starts from the scenario's versions.
QString QuickDemoScenario()
{
    QString scenario = QString::fromUtf8(ReadFile(QStringLiteral(ZF_SOURCE_DIR "/demo/scenario.txt")));
    scenario.replace(QRegularExpression(QStringLiteral("program_ms = \\d+")), QStringLiteral("program_ms = 40"));
    scenario.remove(QRegularExpression(QStringLiteral("state_file = [^\\n]*")));
    return scenario;
}

TReplayCase Case(const QString& scenario, const QStringList& packages, const QList<int>& ticked)
{
    TReplayCase run;
    run.scenario = scenario;
    run.packages = packages;
    run.ticked = ticked;
    return run;
}

recording::TRecording Read(const QByteArray& text)
{
    recording::TRecording recording;
    std::string error;
    if (!recording::ReadRecording(std::string_view(text.constData(), size_t(text.size())), recording, error))
        qWarning("The recording does not read: %s", error.c_str());
    return recording;
}

} // namespace

class TstUpdateReplay : public QObject {
    Q_OBJECT
    QTemporaryDir m_files;

    QString File(const QString& name) const { return m_files.filePath(name); }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<TReplayCase>("run");
        QTest::addColumn<QString>("shown");      // a log line the run must show
        QTest::addColumn<bool>("foreignPrints"); // the progress comes from a thread of the library's own

        TReplayCase demo;
        demo.scenario = QuickDemoScenario();
        demo.packages = {".:103:2", "mzentu:101:1", "pcie:201:4", "tarn:301:1:2", "tarnv2:302:1:3"};
        demo.ticked = {0, 1, 2, 3, 4};
        demo.blinkRow = 2;
        QTest::newRow("demo world listed, LEDs blinked, updated")
            << demo << "Device 4 now runs firmware 7.7.7" << false;

        const QString tarn = Card("zmell_usb", 1, "5 6 7");
        const QStringList packages = {".:11:22", "tarn:5:6:7"};
        QTest::newRow("a device failing its programming call")
            << Case(Card("zmely_usb", 0, "11 22", "fail_after_blocks = 1\nprogram_result = 9") + tarn, packages, {0, 1})
            << "Error: writing block 2 failed (code 9)" << false;
        QTest::newRow("a device that needs a power cycle")
            << Case(Card("zmelf_pcie", 0, "11 22", "program_blocks = 3"), {"pcie:11:22"}, {0})
            << "Device 0 now runs firmware 7.7.7" << false;
        QTest::newRow("a device unplugged during programming")
            << Case(Card("zmely_usb", 0, "11 22", "vanish_after_blocks = 1") + tarn, packages, {0, 1})
            << "Error: device 0 stopped answering (was it unplugged?)" << false;
        QTest::newRow("progress printed from a thread of the library's own")
            << Case(Card("zmely_usb", 0, "11 22", "print_thread = 1"), {".:11:22"}, {0})
            << "Device 0 now runs firmware 7.7.7" << true;
    }

    // Three runs of the same world: plain, recorded, and replayed from the
    // recording (itself recorded again, to compare what the libraries wrote).
    void roundTrip()
    {
        QFETCH(TReplayCase, run);
        QFETCH(QString, shown);
        QFETCH(bool, foreignPrints);
        TWizardOutcome plain, recorded, replayed;
        QString error;

        QVERIFY2(RunWizard(run, {}, {}, plain, error), qPrintable(error));
        QVERIFY2(RunWizard(run, {}, File("run.jsonl"), recorded, error), qPrintable(error));
        const QByteArray recording = ReadFile(File("run.jsonl"));
        QVERIFY2(RunWizard(run, recording, File("replay.jsonl"), replayed, error), qPrintable(error));

        QVERIFY2(plain.log.contains(shown), qPrintable(plain.log.join(QLatin1Char('\n'))));
        // Recording changes nothing the program or the libraries see.
        QCOMPARE(recorded.calls, plain.calls);
        QCOMPARE(recorded.log, plain.log);
        // The replay answers every call as the libraries did.
        QCOMPARE(replayed.calls, recorded.calls);
        QCOMPARE(replayed.log, recorded.log);
        QCOMPARE(replayed.status, recorded.status);
        QCOMPARE(replayed.tones, recorded.tones);
        QCOMPARE(replayed.notices, recorded.notices);
        const QStringList entries = RecordingEntries(recording);
        QVERIFY(entries.size() > 20);
        QCOMPARE(RecordingEntries(ReadFile(File("replay.jsonl"))), entries);
        // Where the progress came from, in both recordings alike.
        const recording::TRecording read = Read(recording);
        int programmingCalls = 0;
        for (const recording::TCall& call : read.calls) {
            if (!call.function->program)
                continue;
            ++programmingCalls;
            QVERIFY(!call.prints.empty());
            for (const recording::TPrint& print : call.prints)
                QCOMPARE(print.thread != call.thread, foreignPrints);
        }
        QVERIFY(programmingCalls > 0);
    }

    // A recording of an older program that read a channel's items in another
    // order: the first call that differs is named, and from there on the
    // devices are gone.
    void otherCallsAreReportedAtTheFirstDifference()
    {
        const TReplayCase run =
            Case(Card("zmely_usb", 0, "11 22") + Card("zmell_usb", 1, "5 6 7"), {".:11:22", "tarn:5:6:7"}, {0, 1});
        TWizardOutcome recorded, replayed;
        QString error;
        QVERIFY2(RunWizard(run, {}, File("older.jsonl"), recorded, error), qPrintable(error));
        QCOMPARE(recorded.rows, 2);
        // Line 5 reads item 6 of channel 0, line 6 item 4; an older program read them the other way round.
        QList<QByteArray> lines = ReadFile(File("older.jsonl")).split('\n');
        QVERIFY2(lines.value(4).contains("\"args\":[0,6,4]"), lines.value(4).constData());
        std::swap(lines[4], lines[5]);

        QVERIFY2(RunWizard(run, lines.join('\n'), {}, replayed, error), qPrintable(error));

        const QStringList reports = replayed.calls.filter(QStringLiteral("zelsim_replay("));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first(),
                 QStringLiteral("zelsim_replay(expected busGetChannelData(0, 4, ..., 4) (line 5 of the "
                                "recording) but got busGetChannelData(0, 6, ..., 4)) = -1 on main in ."));
        QCOMPARE(replayed.rows, 0);
        const QStringList after = replayed.calls.mid(replayed.calls.indexOf(reports.first()) + 1);
        QVERIFY(!after.isEmpty());
        for (const QString& call : after)
            QVERIFY2(call.contains(QLatin1String(" = -1 ")) || call.contains(QLatin1String(" = -10 ")),
                     qPrintable(call));
    }

    // A recording made on the other system writes the package paths with its
    // own separator (mzentu\zentuflash.ini from Windows): the same files.
    void packagePathsOfTheOtherSystemMatch()
    {
        const TReplayCase run =
            Case(Card("zmely_usb", 0, "11 22") + Card("zmell_usb", 1, "5 6 7"), {"mzentu:11:22", "tarn:5:6:7"}, {0, 1});
        TWizardOutcome recorded, replayed;
        QString error;
        QVERIFY2(RunWizard(run, {}, File("separators.jsonl"), recorded, error), qPrintable(error));
        QList<QByteArray> lines = ReadFile(File("separators.jsonl")).split('\n');
        int changed = 0;
        for (QByteArray& line : lines) {
            if (!line.contains("\"call\":\"matchIni") || !(line.contains('/') || line.contains("\\\\")))
                continue;
            if (line.contains('/'))
                line.replace('/', "\\\\");
            else
                line.replace("\\\\", "/");
            ++changed;
        }
        QVERIFY(changed >= 2);

        QVERIFY2(RunWizard(run, lines.join('\n'), {}, replayed, error), qPrintable(error));

        QCOMPARE(replayed.calls, recorded.calls);
        QCOMPARE(replayed.status, QStringLiteral("Success!"));
    }

    // Replayed at the recorded speed, a programming call takes as long as it did.
    void recordedTimingIsKept()
    {
        const TReplayCase run = Case(Card("zmely_usb", 0, "11 22", {}, 300), {".:11:22"}, {0});
        TWizardOutcome recorded, replayed;
        QString error;
        QVERIFY2(RunWizard(run, {}, File("timed.jsonl"), recorded, error), qPrintable(error));
        QVERIFY2(RunWizard(run, ReadFile(File("timed.jsonl")), File("timed-replay.jsonl"), replayed, error, 1),
                 qPrintable(error));

        const auto programMs = [](const QByteArray& text) {
            const recording::TRecording read = Read(text);
            for (const recording::TCall& call : read.calls) {
                if (call.function->program)
                    return call.ms;
            }
            return -1.0;
        };
        const double recordedMs = programMs(ReadFile(File("timed.jsonl")));
        QVERIFY(recordedMs >= 300);
        QVERIFY2(programMs(ReadFile(File("timed-replay.jsonl"))) >= recordedMs - 1,
                 qPrintable(QString::number(recordedMs)));
        QCOMPARE(replayed.log, recorded.log);
    }
};

QTEST_MAIN(TstUpdateReplay)
#include "tst_update_replay.moc"
