// zentuflash update in a real terminal (a tmux pane of 50 columns), sampled
// ten times a second while the simulated libraries program two devices: the
// bar shows in most samples, also while the library's "Writing block k/N"
// line is open, names the run position and the card apart, never wraps, and
// leaves nothing behind: the text that scrolled past is exactly what a pipe
// gets.

#include "tests/support/cli_world.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#ifndef Q_OS_WIN
namespace {

constexpr int kColumns = 50;

QString Device(int card, const QString& identity)
{
    return QStringLiteral("[card]\ndriver = zmely_usb\ncard_number = %1\nidentity = %2\nfirmware = 1.0.0\n"
                          "program_ms = 2500\nprogram_blocks = 12\n")
        .arg(card)
        .arg(identity);
}

// Lines without the blanks a terminal leaves at their ends, and without the
// empty lines below the last one.
QStringList Trimmed(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class TTmux {
public:
    explicit TTmux(const QString& socket) : m_socket(socket) {}
    ~TTmux() { Run({QStringLiteral("kill-server")}); }
    TTmux(const TTmux&) = delete;
    TTmux& operator=(const TTmux&) = delete;

    // False when tmux failed; its output in out.
    bool Run(const QStringList& arguments, QString* out = nullptr,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess tmux;
        tmux.setProcessEnvironment(env);
        tmux.start(QStringLiteral("tmux"),
                   QStringList{QStringLiteral("-L"), m_socket, QStringLiteral("-f"), QStringLiteral("/dev/null")} +
                       arguments);
        if (!tmux.waitForFinished(10000) || tmux.exitStatus() != QProcess::NormalExit || tmux.exitCode() != 0)
            return false;
        if (out != nullptr)
            *out = QString::fromUtf8(tmux.readAllStandardOutput());
        return true;
    }

    QString Output(const QStringList& arguments)
    {
        QString out;
        Run(arguments, &out);
        return out;
    }

private:
    QString m_socket;
};

} // namespace
#endif

class TstCliTerminal : public QObject {
    Q_OBJECT

private slots:
    void barInANarrowTerminal()
    {
#ifdef Q_OS_WIN
        QSKIP("tmux is a Linux program");
#else
        if (QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty())
            QSKIP("needs tmux (scripts/packages.txt)");
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(Device(0, QStringLiteral("11 22")) + Device(1, QStringLiteral("11 23")),
                               {".:11:22,11:23"}, error),
                 qPrintable(error));
        const QStringList command{TCliWorld::CliProgram(), QStringLiteral("update"), QStringLiteral("--all")};

        // The server, started here, hands the world's environment to the pane.
        TTmux tmux(QStringLiteral("zentuflash-test-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(tmux.Run({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"),
                          QString::number(kColumns), QStringLiteral("-y"), QStringLiteral("200"), QStringLiteral("-c"),
                          world.Folder(), QStringLiteral("sleep 3600")},
                         nullptr, world.Environment()));
        QVERIFY(tmux.Run({QStringLiteral("set-option"), QStringLiteral("-g"), QStringLiteral("remain-on-exit"),
                          QStringLiteral("on")}));
        QVERIFY(tmux.Run({QStringLiteral("respawn-pane"), QStringLiteral("-k"), QStringLiteral("-c"), world.Folder(),
                          command.join(QLatin1Char(' '))}));

        const QRegularExpression bar(QStringLiteral(R"(^\[[#.]{10,30}\] Device [12] of 2 \(card [01]\)$)"));
        int writing = 0;  // samples taken while a block was being written
        int withBar = 0;  // of those, the ones that show the bar
        int barLines = 0; // bar lines in any sample, one at most in each
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            if (tmux.Output({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("#{pane_dead}")})
                    .trimmed() == QLatin1String("1"))
                break;
            const QStringList lines = Trimmed(tmux.Output({QStringLiteral("capture-pane"), QStringLiteral("-p")}));
            // Whole, short of the last column: a bar that wrapped would leave a piece on a row of its own.
            for (const QString& line : lines.filter(QRegularExpression(QStringLiteral(R"(^\[[#.])")))) {
                QVERIFY2(bar.match(line).hasMatch(), qPrintable(line));
                QVERIFY2(line.size() < kColumns, qPrintable(line));
            }
            const qsizetype shown = lines.filter(bar).size();
            QVERIFY2(shown <= 1, qPrintable(lines.join(QLatin1Char('\n'))));
            barLines += int(shown);
            // The library's open line is the last text line, the bar below it.
            const qsizetype lastText = lines.size() - 1 - (shown > 0 ? 1 : 0);
            if (lastText >= 0 && lines[lastText].contains(QLatin1String("Writing block"))) {
                ++writing;
                withBar += shown > 0 ? 1 : 0;
            }
            QTest::qWait(100);
        }
        const QString history = tmux.Output({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-J"),
                                             QStringLiteral("-S"), QStringLiteral("-")});
        // Without the blank rows above the run and tmux's own last line.
        QStringList scrolled = Trimmed(history);
        while (!scrolled.isEmpty() && scrolled.first().isEmpty())
            scrolled.removeFirst();
        if (!scrolled.isEmpty() && scrolled.last().startsWith(QLatin1String("Pane is dead")))
            scrolled.removeLast();
        scrolled = Trimmed(scrolled.join(QLatin1Char('\n')));

        QVERIFY2(writing >= 20, qPrintable(QStringLiteral("%1 samples while a block was written").arg(writing)));
        QVERIFY2(withBar * 10 >= writing * 8,
                 qPrintable(QStringLiteral("the bar showed in %1 of %2 samples").arg(withBar).arg(writing)));
        QVERIFY(barLines > 0);
        // Through a pipe: the same run, the same text, line for line.
        const TCliResult piped = world.Run({QStringLiteral("update"), QStringLiteral("--all")});
        QCOMPARE(piped.exitCode, 0);
        QCOMPARE(scrolled, Trimmed(QString::fromLocal8Bit(piped.out)));
#endif
    }
};

QTEST_GUILESS_MAIN(TstCliTerminal)
#include "tst_cli_terminal.moc"
