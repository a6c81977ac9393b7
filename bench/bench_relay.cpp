// The progress log relay under load: a simulated programming call prints
// 20,000 texts (whole lines, pieces of lines, CR LF ends) into the visible log.
// Runs on the offscreen platform and on a virtual X display (Xvfb, the xcb
// platform), and on each compares the whole relay with a floor built from Qt
// alone (relay_floor: blocking queued calls of an empty function into a shown
// QPlainTextEdit). Prints the absolute figures, the ratios and where the time
// goes. Each measurement runs in a child process on its platform.

#include "app/main_form.h"
#include "bench/figures.h"
#include "bench/update_page.h"
#include "update/log_relay.h"
#include "update/program_thread.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kTexts = 20000;
constexpr int kRounds = 3;

std::vector<QByteArray> g_texts;
std::vector<qint64> g_textNs; // how long the library waited for each text

int32_t ZEL_API PrintTexts(const char*, int32_t)
{
    g_textNs.clear();
    QElapsedTimer timer;
    for (const QByteArray& text : g_texts) {
        timer.start();
        PrintfCallback(text.constData());
        g_textNs.push_back(timer.nsecsElapsed());
    }
    return 0;
}

// Progress as a library prints it: mostly whole lines, some lines in several
// pieces, some ending in CR LF. Returns the lines the log must show (a memo
// shows no carriage returns).
QStringList MakeTexts()
{
    QRandomGenerator random(4242);
    for (int block = 0; int(g_texts.size()) < kTexts; ++block) {
        const QByteArray line = "Programming block " + QByteArray::number(block) + " of flash at 0x" +
                                QByteArray::number(0x8000 + block * 256, 16);
        const QByteArray end = random.bounded(5) == 0 ? "\r\n" : "\n";
        if (random.bounded(4) == 0) {
            // In pieces: the line, a progress dot or two, then the end.
            g_texts.push_back(line);
            g_texts.emplace_back(" ...");
            g_texts.push_back(" ok" + end);
        } else {
            g_texts.push_back(line + end);
        }
    }
    // Cut to size; the last line may then be unfinished.
    QByteArray all;
    g_texts.resize(kTexts);
    for (const QByteArray& text : g_texts)
        all += text;
    QStringList lines = QString::fromLatin1(all).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList LogLines(const QPlainTextEdit& memo)
{
    QStringList lines = memo.toPlainText().split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

qint64 MeasureRelay(TMainForm& form, const QStringList& expected, bool& complete)
{
    form.Memo1->clear();
    LineOpen = false;
    TZentuThread worker(QByteArrayLiteral("zmely"), 1, form.Libs());
    CurrentProgramThread = &worker;
    QElapsedTimer timer;
    timer.start();
    const int32_t result = form.ProgramNonblocking(&worker);
    const qint64 elapsed = timer.nsecsElapsed();
    CurrentProgramThread = nullptr;
    complete = result == 0 && LogLines(*form.Memo1) == expected;
    return elapsed;
}

// The log's share: the same texts shown from the GUI thread itself, where no
// hand-over is needed, with the window repainted after each as in the relay.
qint64 MeasureLogOnly(TMainForm& form, const QStringList& expected, bool& complete)
{
    form.Memo1->clear();
    LineOpen = false;
    TZentuThread worker(QByteArrayLiteral("zmely"), 1, form.Libs());
    CurrentProgramThread = &worker;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& text : g_texts) {
        PrintfCallback(text.constData());
        QCoreApplication::processEvents();
    }
    const qint64 elapsed = timer.nsecsElapsed();
    CurrentProgramThread = nullptr;
    complete = LogLines(*form.Memo1) == expected;
    return elapsed;
}

// In the child: the relay and the log alone on this process's platform, as
// "key=value" lines.
int Measure(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList expected = MakeTexts();

    TDeviceLibs libs = bench::LibsWithoutDevices();
    libs.DoProgramZentu = &PrintTexts;
    TMainForm form(libs);
    bench::ShowUpdatePage(form);

    std::vector<qint64> relays;
    std::vector<qint64> logOnlys;
    bool allComplete = true;
    for (int round = 0; round < kRounds; ++round) {
        bool complete = false;
        relays.push_back(MeasureRelay(form, expected, complete));
        allComplete = allComplete && complete;
        logOnlys.push_back(MeasureLogOnly(form, expected, complete));
        allComplete = allComplete && complete;
    }
    std::sort(g_textNs.begin(), g_textNs.end());
    std::printf("lines=%lld\n", static_cast<long long>(expected.size()));
    std::printf("relay_ns=%lld\n", static_cast<long long>(Median(relays)));
    std::printf("log_ns=%lld\n", static_cast<long long>(Median(logOnlys)));
    std::printf("relay_call_ns=%lld %lld %lld\n", static_cast<long long>(g_textNs[g_textNs.size() / 2]),
                static_cast<long long>(g_textNs[g_textNs.size() * 99 / 100]), static_cast<long long>(g_textNs.back()));
    std::printf("complete=%d\n", allComplete ? 1 : 0);
    MainForm = nullptr;
    return 0;
}

// A virtual X display for as long as the object lives; Display() is empty
// when Xvfb is missing or did not start.
class TVirtualDisplay {
public:
    TVirtualDisplay()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_xvfb.waitForStarted(5000))
            return;
        QByteArray number;
        for (int i = 0; i < 100 && !number.endsWith('\n'); ++i) {
            m_xvfb.waitForReadyRead(100);
            number += m_xvfb.readAllStandardOutput();
        }
        if (!number.trimmed().isEmpty())
            m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    }
    ~TVirtualDisplay()
    {
        if (m_xvfb.state() == QProcess::NotRunning)
            return;
        m_xvfb.terminate(); // lets Xvfb remove its lock file
        if (!m_xvfb.waitForFinished(5000)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(5000);
        }
    }
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    QString Display() const { return m_display; }

private:
    QProcess m_xvfb;
    QString m_display;
};

// Runs program on platform (and display) and gives its "key=value" lines; empty when it failed.
QMap<QString, QString> RunChild(const QString& program, const QStringList& arguments, const QString& platform,
                                const QString& display)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    QMap<QString, QString> figures;
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            figures.insert(QString::fromLatin1(line.left(equals)), QString::fromLatin1(line.mid(equals + 1)));
    }
    return figures;
}

double Figure(const QMap<QString, QString>& figures, const QString& key, int part = 0)
{
    return figures.value(key).split(QLatin1Char(' ')).value(part).toDouble();
}

// Measures and prints one platform; false when a measurement failed or lost a text.
bool ReportPlatform(const QString& platform, const QString& display)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString floorProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("relay_floor"));
    const QMap<QString, QString> floor = RunChild(floorProgram, {}, platform, display);
    const QMap<QString, QString> relay = RunChild(self, {QStringLiteral("--measure")}, platform, display);
    std::printf("\n%s%s:\n", qPrintable(platform),
                display.isEmpty() ? "" : qPrintable(QStringLiteral(" on Xvfb ") + display));
    if (floor.isEmpty() || relay.isEmpty()) {
        std::printf("  a measurement failed\n");
        return false;
    }
    const double relayNs = Figure(relay, QStringLiteral("relay_ns"));
    const double floorNs = Figure(floor, QStringLiteral("floor_ns"));
    const double logNs = Figure(relay, QStringLiteral("log_ns"));
    const bool complete = relay.value(QStringLiteral("complete")) == QLatin1String("1");
    std::printf("  relay (hand-over + log):     %8.1f us per text, %8.1f ms in all\n", relayNs / 1e3 / kTexts,
                relayNs / 1e6);
    std::printf("  floor (Qt alone):            %8.1f us per text, %8.1f ms in all\n", floorNs / 1e3 / kTexts,
                floorNs / 1e6);
    std::printf("  log alone (GUI thread):      %8.1f us per text, %8.1f ms in all\n", logNs / 1e3 / kTexts,
                logNs / 1e6);
    std::printf("  relay / floor:               %8.2f (goal: at most 2)\n", relayNs / floorNs);
    std::printf("  relay, each text:   median %6.1f us, 99%% %7.1f us, max %8.1f us\n",
                Figure(relay, QStringLiteral("relay_call_ns"), 0) / 1e3,
                Figure(relay, QStringLiteral("relay_call_ns"), 1) / 1e3,
                Figure(relay, QStringLiteral("relay_call_ns"), 2) / 1e3);
    std::printf("  floor, each call:   median %6.1f us, 99%% %7.1f us, max %8.1f us\n",
                Figure(floor, QStringLiteral("floor_call_ns"), 0) / 1e3,
                Figure(floor, QStringLiteral("floor_call_ns"), 1) / 1e3,
                Figure(floor, QStringLiteral("floor_call_ns"), 2) / 1e3);
    std::printf("  every text in the log:       %s (%s lines)\n", complete ? "yes" : "NO",
                qPrintable(relay.value(QStringLiteral("lines"))));
    return complete;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--measure") == 0)
        return Measure(argc, argv);
    QCoreApplication application(argc, argv);
    std::printf("Progress log relay, %d texts into the visible log, median of %d rounds per figure\n", kTexts, kRounds);
    bool ok = ReportPlatform(QStringLiteral("offscreen"), QString());
    const TVirtualDisplay display;
    if (display.Display().isEmpty())
        std::printf("\nxcb: skipped, Xvfb is not installed or did not start\n");
    else
        ok = ReportPlatform(QStringLiteral("xcb"), display.Display()) && ok;
    return ok ? 0 : 1;
}
