// The command-line program's log on a pipe and on a terminal: through a pipe
// only whole lines, as the wizard's memo joins them, and nothing of the bar;
// on a terminal the text as it comes, with the bar redrawn on the line below
// the text, also below a line that is still growing (the cursor then goes back
// to that line's end), never over the libraries' text, fitted short of the
// terminal's last column, and gone once the run is over. A notice on standard
// error ("Stopping ...") never lands inside a line the libraries left open on
// the same terminal.

#include "cli/console_log.h"
#include "update/log_join.h"

#include <QFile>
#include <QtTest>

#include <cstdio>

namespace {

// Each step: "t:<text>" a progress text through the joining step,
// "b:<value>/<max>[/<card>] <text>" the bar, "l:<line>" a line of the program's
// own, "n:<notice>" a notice on standard error, "f" the end.
void Play(TConsoleLog& log, const QStringList& steps, bool& lineOpen)
{
    for (const QString& step : steps) {
        const QString arg = step.mid(2);
        if (step.startsWith(QLatin1String("t:"))) {
            lineOpen = update::AppendLogText(log, lineOpen, arg);
        } else if (step.startsWith(QLatin1String("b:"))) {
            const QStringList numbers = arg.section(QLatin1Char(' '), 0, 0).split(QLatin1Char('/'));
            log.ShowBar({numbers.value(0).toInt(), numbers.value(1).toInt(), arg.section(QLatin1Char(' '), 1),
                         numbers.size() > 2 ? numbers[2].toInt() : -1});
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

QByteArray Bar(int filled, const QByteArray& text, int cells = 30)
{
    return '[' + QByteArray(filled, '#') + QByteArray(cells - filled, '.') + "] " + text;
}

// The bar drawn on the line the cursor is on.
QByteArray Drawn(const QByteArray& bar)
{
    return kErase + bar;
}

QByteArray Forward(int columns)
{
    return columns > 0 ? "\x1b[" + QByteArray::number(columns) + 'C' : QByteArray();
}

// The bar on the line below an open line whose end is at column, and the
// cursor back there.
QByteArray Below(const QByteArray& bar, int column)
{
    return '\n' + kErase + bar + "\r\x1b[A" + Forward(column);
}

// That bar taken off, the cursor back at the open line's end.
QByteArray OffBelow(int column)
{
    return "\x1b[B" + kErase + "\x1b[A\r" + Forward(column);
}

} // namespace

class TstCliConsoleLog : public QObject {
    Q_OBJECT
private slots:
    void written_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<int>("columns"); // the terminal's width
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("written"); // standard output and error into one file, as on one terminal
        QTest::newRow("pipe: pieces joined into whole lines, carriage returns left out")
            << false << 80
            << QStringList{"t:Erasing", "t: flash...", "t: done\r\n", "t:Writing 1 ok\r\nWriting 2", "t: ok\r\n"}
            << QByteArray("Erasing flash... done\nWriting 1 ok\nWriting 2 ok\n");
        QTest::newRow("pipe: no bar") << false << 80
                                      << QStringList{"b:0/2/2 Device 1 of 2", "t:a\n", "b:1/2 Device 2 of 2"}
                                      << QByteArray("a\n");
        QTest::newRow("pipe: a line left open ends at the end")
            << false << 80 << QStringList{"t:last words", "f", "l:100000 device: failed"}
            << QByteArray("last words\n100000 device: failed\n");
        const QByteArray first = Bar(0, "Device 1 of 2 (card 2)");
        QTest::newRow("terminal: text as it comes, the bar below it, also below the open line")
            << true << 80 << QStringList{"b:0/2/2 Device 1 of 2", "t:Erasing", "t: done\r\n"}
            << Drawn(first) + kErase + "Erasing" + Below(first, 7) + OffBelow(7) + " done" + Below(first, 12) +
                   OffBelow(12) + "\n" + Drawn(first);
        const QByteArray second = Bar(15, "Device 2 of 2 (card 1)");
        QTest::newRow("terminal: a bar that comes during an open line")
            << true << 80 << QStringList{"t:Writing", "b:1/2/1 Device 2 of 2", "t: ok\n"}
            << QByteArray("Writing") + Below(second, 7) + OffBelow(7) + " ok" + Below(second, 10) + OffBelow(10) +
                   "\n" + Drawn(second);
        QTest::newRow("terminal: gone after the end, result lines plain")
            << true << 80 << QStringList{"b:2/2 Device 2 of 2", "f", "l:100000 device: programmed"}
            << Drawn(Bar(30, "Device 2 of 2")) + kErase + "100000 device: programmed\n";
        const QString stopping = QStringLiteral("n:Stopping after the device being programmed.");
        QTest::newRow("terminal: a notice inside an open line ends it, and the line is shown again after it")
            << true << 80
            << QStringList{"b:0/2/2 Device 1 of 2", "t:Writing block 13/32", stopping, "t: ... ok (40%)\r\n"}
            << Drawn(first) + kErase + "Writing block 13/32" + Below(first, 19) + OffBelow(19) +
                   "\nzentuflash: Stopping after the device being programmed.\nWriting block 13/32" + Below(first, 19) +
                   OffBelow(19) + " ... ok (40%)" + Below(first, 32) + OffBelow(32) + "\n" + Drawn(first);
        QTest::newRow("terminal: a notice between lines takes the bar off and draws it again")
            << true << 80 << QStringList{"b:1/2/1 Device 2 of 2", stopping}
            << Drawn(second) + kErase + "zentuflash: Stopping after the device being programmed.\n" + Drawn(second);
        QTest::newRow("pipe: the open line is not written yet, so the notice comes first")
            << false << 80 << QStringList{"t:Writing block 13/32", stopping, "t: ... ok (40%)\r\n"}
            << QByteArray("zentuflash: Stopping after the device being programmed.\n"
                          "Writing block 13/32 ... ok (40%)\n");
        // Short of the last column, so no terminal wraps it and no redraw leaves a line behind.
        QTest::newRow("terminal, 50 columns: a shorter bar, 49 columns in all")
            << true << 50 << QStringList{"b:1/2/1 Device 2 of 2"} << Drawn(Bar(12, "Device 2 of 2 (card 1)", 24));
        QTest::newRow("terminal, 20 columns: the text cut short")
            << true << 20 << QStringList{"b:1/2/1 Device 2 of 2"} << Drawn(Bar(5, "Device", 10));
        QTest::newRow("terminal, 12 columns: no bar")
            << true << 12 << QStringList{"b:1/2/1 Device 2 of 2", "t:ok\n"} << QByteArray("ok\n");
        QTest::newRow("terminal: an open line that reaches the last column: no bar below it")
            << true << 20 << QStringList{"b:1/2 Device 2 of 2", "t:Writing block 13/32", "t:.\n"}
            << Drawn(Bar(5, "Device", 10)) + kErase + "Writing block 13/32" + Below(Bar(5, "Device", 10), 19) +
                   OffBelow(19) + "." + "\n" + Drawn(Bar(5, "Device", 10));
        QTest::newRow("terminal: an open line whose width only the terminal knows: no bar below it")
            << true << 80 << QStringList{"b:1/2 Device 2 of 2", "t:a\tb", "t: ok\n"}
            << Drawn(Bar(15, "Device 2 of 2")) + kErase + "a\tb" + " ok" + "\n" + Drawn(Bar(15, "Device 2 of 2"));
    }

    void written()
    {
        QFETCH(bool, terminal);
        QFETCH(int, columns);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, written);
        std::FILE* file = std::tmpfile();
        QVERIFY(file != nullptr);
        {
            TConsoleWriter writer(file, file);
            TConsoleLog log(writer, TConsoleStream::Out, terminal, terminal, [columns] { return columns; });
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
