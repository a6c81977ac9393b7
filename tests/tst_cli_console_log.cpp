// The command-line program's log on a pipe and on a terminal: through a pipe
// only whole lines, as the wizard's memo joins them, and nothing of the bar;
// on a terminal the text as it comes, with the bar redrawn below the last
// finished line, never inside a growing one, and gone once the run is over.
// A notice on standard error ("Stopping ...") never lands inside a line the
// libraries left open on the same terminal.

#include "cli/console_log.h"
#include "update/log_join.h"

#include <QFile>
#include <QtTest>

#include <cstdio>

namespace {

// Each step: "t:<text>" a progress text through the joining step, "b:<value>/<max> <text>" the bar,
// "s:<status>" the status, "l:<line>" a line of the program's own, "n:<notice>" a notice on
// standard error, "f" the end.
void Play(TConsoleLog& log, const QStringList& steps, bool& lineOpen)
{
    for (const QString& step : steps) {
        const QString arg = step.mid(2);
        if (step.startsWith(QLatin1String("t:"))) {
            lineOpen = update::AppendLogText(log, lineOpen, arg);
        } else if (step.startsWith(QLatin1String("b:"))) {
            const QString numbers = arg.section(QLatin1Char(' '), 0, 0);
            log.ShowBar({numbers.section(QLatin1Char('/'), 0, 0).toInt(), numbers.section(QLatin1Char('/'), 1).toInt(),
                         arg.section(QLatin1Char(' '), 1)});
        } else if (step.startsWith(QLatin1String("s:"))) {
            log.ShowStatus(arg);
        } else if (step.startsWith(QLatin1String("l:"))) {
            log.WriteLine(arg);
        } else if (step.startsWith(QLatin1String("n:"))) {
            log.WriteNotice(arg);
        } else if (step == QLatin1String("f")) {
            log.Finish();
        }
    }
}

// What reached the file's descriptor, read past the stream: what the stream
// still buffers is on no terminal and in no pipe yet (a Windows pipe is fully
// buffered, and a terminal shows no open line or bar that was not flushed).
QByteArray Written(std::FILE* file)
{
#ifdef Q_OS_WIN
    const int descriptor = ::_fileno(file);
#else
    const int descriptor = ::fileno(file);
#endif
    QFile written;
    if (!written.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !written.seek(0))
        return "(the descriptor cannot be read: " + written.errorString().toLocal8Bit() + ')';
    return written.readAll();
}

const QByteArray kErase = "\r\x1b[K";
QByteArray Bar(int filled, const QByteArray& text, const QByteArray& status)
{
    return kErase + '[' + QByteArray(filled, '#') + QByteArray(30 - filled, '.') + "] " + text + "  " + status;
}

} // namespace

class TstCliConsoleLog : public QObject {
    Q_OBJECT
private slots:
    void written_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("written"); // standard output and error into one file, as on one terminal
        QTest::newRow("pipe: pieces joined into whole lines, carriage returns left out")
            << false
            << QStringList{"t:Erasing", "t: flash...", "t: done\r\n", "t:Writing 1 ok\r\nWriting 2", "t: ok\r\n"}
            << QByteArray("Erasing flash... done\nWriting 1 ok\nWriting 2 ok\n");
        QTest::newRow("pipe: no bar, no status")
            << false << QStringList{"b:0/2 Device 1 of 2", "s:Programming device 0...", "t:a\n", "b:1/2 Device 2 of 2"}
            << QByteArray("a\n");
        QTest::newRow("pipe: a line left open ends at the end")
            << false << QStringList{"t:last words", "f", "l:100000 device: failed"}
            << QByteArray("last words\n100000 device: failed\n");
        QTest::newRow("terminal: text as it comes, the bar taken off first and drawn below the line")
            << true << QStringList{"b:0/2 Device 1 of 2", "t:Erasing", "t: done\r\n"}
            << Bar(0, "Device 1 of 2", "") + kErase + "Erasing done\n" + Bar(0, "Device 1 of 2", "");
        QTest::newRow("terminal: never inside a growing line")
            << true << QStringList{"t:Writing", "b:1/2 Device 2 of 2", "s:Programming device 1...", "t: ok\n"}
            << QByteArray("Writing ok\n") + Bar(15, "Device 2 of 2", "Programming device 1...");
        QTest::newRow("terminal: gone after the end, result lines plain")
            << true << QStringList{"b:2/2 Device 2 of 2", "s:Success!", "f", "l:100000 device: programmed"}
            << Bar(30, "Device 2 of 2", "") + Bar(30, "Device 2 of 2", "Success!") + kErase +
                   "100000 device: programmed\n";
        const QString stopping = QStringLiteral("n:Stopping after the device being programmed.");
        QTest::newRow("terminal: a notice inside an open line ends it, and the line is shown again after it")
            << true << QStringList{"b:0/2 Device 1 of 2", "t:Writing block 13/32", stopping, "t: ... ok (40%)\r\n"}
            << Bar(0, "Device 1 of 2", "") + kErase +
                   "Writing block 13/32\nzentuflash: Stopping after the device being programmed.\n"
                   "Writing block 13/32 ... ok (40%)\n" +
                   Bar(0, "Device 1 of 2", "");
        QTest::newRow("terminal: a notice between lines takes the bar off and draws it again")
            << true << QStringList{"b:1/2 Device 2 of 2", stopping}
            << Bar(15, "Device 2 of 2", "") + kErase + "zentuflash: Stopping after the device being programmed.\n" +
                   Bar(15, "Device 2 of 2", "");
        QTest::newRow("pipe: the open line is not written yet, so the notice comes first")
            << false << QStringList{"t:Writing block 13/32", stopping, "t: ... ok (40%)\r\n"}
            << QByteArray("zentuflash: Stopping after the device being programmed.\n"
                          "Writing block 13/32 ... ok (40%)\n");
    }

    void written()
    {
        QFETCH(bool, terminal);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, written);
        std::FILE* file = std::tmpfile();
        QVERIFY(file != nullptr);
        {
            TConsoleWriter writer(file, file);
            TConsoleLog log(writer, TConsoleStream::Out, terminal, terminal);
            bool lineOpen = false;
            Play(log, steps, lineOpen);
            writer.Drain();
        }
        QCOMPARE(Written(file), written);
        std::fclose(file);
    }
};

QTEST_GUILESS_MAIN(TstCliConsoleLog)
#include "tst_cli_console_log.moc"
