// zentuflash's standard output as scripts and terminals treat it: a reader
// that does not read (a paused terminal, "| less" past a screenful) holds no
// programming call and gets every line in the end; output that cannot be
// written (a full disk, a reader that has gone) is said on standard error and
// gives exit code 6, and never stops an update, whose result lines then go to
// standard error as well.

#include "tests/support/cli_world.h"
#include "tests/support/held_pipe.h"
#include "tests/support/update_run_world.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using run_world::Card;

namespace {

const QString kCannotWrite = QStringLiteral("zentuflash: Standard output could not be written: ");

QString Result(int card, const QString& what)
{
    return QStringLiteral("%1 Simulated CAN interface: %2").arg(100000 + 11 * card).arg(what);
}

QStringList Lines(const QByteArray& bytes)
{
    QString text = QString::fromLocal8Bit(bytes);
    text.remove(QLatin1Char('\r')); // the C runtime's line ends under Wine
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Where the program's standard output goes in a row: a disk that is full, or
// a pipe whose reader has gone before the program writes.
struct TLostOutput {
    QString kind;
    std::shared_ptr<THeldPipe> pipe;

    TCliWorld::TPrepareFn Prepare()
    {
        if (kind == QLatin1String("full disk"))
            return [](QProcess& process) { process.setStandardOutputFile(QStringLiteral("/dev/full")); };
        pipe = std::make_shared<THeldPipe>();
        pipe->CloseReadEnd();
        return [held = pipe](QProcess& process) { held->AttachAsStandardOutput(process); };
    }
};

} // namespace

class TstCliOutput : public QObject {
    Q_OBJECT

private slots:
    void lostOutput_data()
    {
        QTest::addColumn<QString>("sink");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("cards");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("programmed");      // and restarted
        QTest::addColumn<QStringList>("results"); // the result lines on standard error

        const QString two = Card("zmely_usb", 0, "11 22") + Card("zmell_usb", 1, "5 6 7");
        const QString firstFails = Card("zmely_usb", 0, "11 22", "program_result = 5") + Card("zmell_usb", 1, "5 6 7");
        const QStringList bothProgrammed{Result(0, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)"),
                                         Result(1, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)")};
        QStringList sinks{QStringLiteral("closed pipe")};
#if !defined(Q_OS_WIN)
        sinks.prepend(QStringLiteral("full disk")); // Windows has no device that is always full
#endif
        for (const QString& sink : sinks) {
            const auto row = [&sink](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(sink, QLatin1String(name))));
            };
            row("list") << sink << QStringList{"list"} << two << 6 << 0 << QStringList();
            row("list --json") << sink << QStringList{"list", "--json"} << two << 6 << 0 << QStringList();
            row("history") << sink << QStringList{"history"} << two << 6 << 0 << QStringList();
            row("history --json") << sink << QStringList{"history", "--json"} << two << 6 << 0 << QStringList();
            row("--help") << sink << QStringList{"--help"} << two << 6 << 0 << QStringList();
            row("update --all: the devices programmed and restarted all the same")
                << sink << QStringList{"update", "--all"} << two << 6 << 2 << bothProgrammed;
            row("update --all --json") << sink << QStringList{"update", "--all", "--json"} << two << 6 << 2
                                       << bothProgrammed;
            row("update --all, a device fails: the failure's code wins")
                << sink << QStringList{"update", "--all"} << firstFails << 1 << 1
                << QStringList{Result(0, "failed (error 5), restarted"), Result(1, "not programmed, restarted")};
        }
    }

    // Nothing is written, and the program says so instead of ending as if it had been.
    void lostOutput()
    {
        QFETCH(QString, sink);
        QFETCH(QStringList, arguments);
        QFETCH(QString, cards);
        QFETCH(int, exitCode);
        QFETCH(int, programmed);
        QFETCH(QStringList, results);
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(cards, {".:11:22", "tarn:5:6:7"}, error), qPrintable(error));
        if (arguments.first() == QLatin1String("history"))
            QCOMPARE(world.Run({"update", "--all"}).exitCode, 0); // something to show
        TLostOutput output{sink, {}};

        const TCliResult result = world.Run(arguments, TCliWorld::CliProgram(), 60000, output.Prepare());

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, exitCode);
        const QStringList errors = Lines(result.err);
        QVERIFY2(!errors.isEmpty() && errors.last().startsWith(kCannotWrite), result.err.constData());
#if !defined(Q_OS_WIN)
        const QString reason = sink == QLatin1String("full disk") ? QStringLiteral("No space left on device")
                                                                  : QStringLiteral("Broken pipe");
        QCOMPARE(errors.last(), kCannotWrite + reason + QLatin1Char('.'));
#endif
        for (const QString& line : results)
            QVERIFY2(errors.contains(line), qPrintable(line));
        if (arguments.first() == QLatin1String("update")) {
            QCOMPARE(world.TraceCalls("DoProgramZentu").size() + world.TraceCalls("DoProgram").size(), programmed);
            QCOMPARE(world.TraceCalls("cleanup_and_reset_zentu").size() + world.TraceCalls("cleanup_and_reset").size(),
                     2);
        }
    }

    // "| head -1": the reader goes after the first line; the run goes on, and
    // the result lines reach standard error.
    void readerGoesDuringTheRun()
    {
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(Card("zmely_usb", 0, "11 22", {}, 1000) + Card("zmell_usb", 1, "5 6 7", {}, 1000),
                               {".:11:22", "tarn:5:6:7"}, error),
                 qPrintable(error));
        THeldPipe pipe;
        QVERIFY(pipe.Valid());
        QProcess& cli = world.Start({"update", "--all"}, TCliWorld::CliProgram(), QStringLiteral("cli.trace"),
                                    [&pipe](QProcess& process) { pipe.AttachAsStandardOutput(process); });
        pipe.CloseWriteEnd();
        QByteArray out;
        QVERIFY2(pipe.ReadUntil("\n", out, 30000), out.constData());
        pipe.CloseReadEnd();

        QVERIFY(cli.waitForFinished(60000));

        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 6);
        const QStringList errors = Lines(cli.readAllStandardError());
        QVERIFY2(errors.contains(Result(0, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)")),
                 qPrintable(errors.join('\n')));
        QVERIFY2(errors.contains(Result(1, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)")),
                 qPrintable(errors.join('\n')));
        QVERIFY2(errors.last().startsWith(kCannotWrite), qPrintable(errors.last()));
        QCOMPARE(world.TraceCalls("DoProgramZentu").size() + world.TraceCalls("DoProgram").size(), 2);
    }

    // A reader that does not read while a device prints 100 KiB of progress,
    // more than any pipe holds: the programming call takes its own time, and
    // the reader gets every line in order once it reads.
    void readerThatDoesNotRead_holdsNoProgrammingCall()
    {
        constexpr int kBlocks = 3000;    // about 36 bytes of progress each
        constexpr int kProgramMs = 6000; // a pause of 1 ms per block, 3 s in all
        constexpr int kMarginMs = 60000; // a busy machine, and Wine's slower hand-overs (14 s here)
        TCliWorld world;
        QString error;
        QVERIFY2(
            world.Prepare(Card("zmely_usb", 0, "11 22", QStringLiteral("program_blocks = %1").arg(kBlocks), kProgramMs),
                          {".:11:22"}, error),
            qPrintable(error));
        THeldPipe pipe;
        QVERIFY(pipe.Valid());
        QElapsedTimer clock;
        clock.start();
        QProcess& cli = world.Start({"update", "--all"}, TCliWorld::CliProgram(), QStringLiteral("cli.trace"),
                                    [&pipe](QProcess& process) { pipe.AttachAsStandardOutput(process); });
        pipe.CloseWriteEnd();

        // The trace gets its line when the call returns.
        const auto returned = [&world] { return !world.TraceCalls("DoProgramZentu").isEmpty(); };
        QTRY_VERIFY_WITH_TIMEOUT(returned() || cli.state() == QProcess::NotRunning, kProgramMs + kMarginMs);
        const qint64 elapsedMs = clock.elapsed();
        qInfo("the programming call had returned after %lld ms from the start, nothing read", elapsedMs);
        QVERIFY2(returned(), "the programming call did not return while standard output was not read");

        QByteArray out;
        QVERIFY2(pipe.ReadToEnd(out, 60000), "standard output did not end");
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        const QStringList lines = Lines(out);
        QVERIFY2(out.size() > qsizetype(100) * 1024, qPrintable(QString::number(out.size())));
        QStringList blocks = lines.filter(QRegularExpression(QStringLiteral("^Writing block ")));
        QCOMPARE(blocks.size(), kBlocks);
        for (int block = 1; block <= kBlocks; ++block)
            QCOMPARE(
                blocks[block - 1],
                QStringLiteral("Writing block %1/%2 ... ok (%3%)").arg(block).arg(kBlocks).arg(block * 100 / kBlocks));
        QCOMPARE(lines.last(), Result(0, "programmed 7.7.7, restarted, confirmed (runs 7.7.7)"));
    }
};

QTEST_GUILESS_MAIN(TstCliOutput)
#include "tst_cli_output.moc"
