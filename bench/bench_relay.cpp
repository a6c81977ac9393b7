// The progress log relay under load: a simulated programming call prints
// 20,000 texts (whole lines, pieces of lines, CR LF ends) into the visible log.
// Prints, from one run, the cost per text through the whole relay, the cost of
// a bare blocking hand-over to the GUI thread without any log (the floor), and
// the totals.

#include "app/main_form.h"
#include "platform/auto_event.h"
#include "update/gui_handover.h"
#include "update/log_relay.h"
#include "update/program_thread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTexts = 20000;
constexpr int kRounds = 3;

std::vector<QByteArray> g_texts;
std::vector<qint64> g_textNs;  // how long the library waited for each text
std::vector<qint64> g_floorNs; // how long each bare hand-over took

int32_t ZEL_API NoDevices(int32_t* count)
{
    *count = 0;
    return 0;
}

int32_t ZEL_API NothingToDo()
{
    return 0;
}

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

// The floor: the same blocking hand-over and the same wait on the GUI thread
// as ProgramNonblocking's, with nothing done on the GUI thread's side.
class TBareHandOver : public QThread {
public:
    platform::TAutoEvent done;

protected:
    void run() override
    {
        g_floorNs.clear();
        QElapsedTimer timer;
        for (int i = 0; i < kTexts; ++i) {
            timer.start();
            gui_handover::Call([](void*) {}, nullptr, &done);
            g_floorNs.push_back(timer.nsecsElapsed());
        }
        done.Signal();
    }
};

qint64 MeasureFloor()
{
    TBareHandOver worker;
    QElapsedTimer timer;
    timer.start();
    worker.start();
    gui_handover::WaitProcessingEvents(worker.done, std::chrono::milliseconds(10),
                                       [&worker] { return worker.isFinished(); });
    const qint64 elapsed = timer.nsecsElapsed();
    worker.wait();
    return elapsed;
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

double PerTextUs(qint64 ns)
{
    return double(ns) / 1000.0 / kTexts;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList expected = MakeTexts();

    TDeviceLibs libs;
    libs.busInitializeLibrary = &NothingToDo;
    libs.busUnloadLibrary = &NothingToDo;
    libs.busGetNumberOfChannels = &NoDevices;
    libs.DoProgramZentu = &PrintTexts;
    TMainForm form(libs);
    MainForm = &form;
    form.show();
    form.PageControl->setCurrentWidget(form.UpdateSheet);
    QCoreApplication::processEvents();

    std::vector<qint64> floors;
    std::vector<qint64> relays;
    std::vector<qint64> logOnlys;
    bool allComplete = true;
    for (int round = 0; round < kRounds; ++round) {
        floors.push_back(MeasureFloor());
        bool complete = false;
        relays.push_back(MeasureRelay(form, expected, complete));
        allComplete = allComplete && complete;
        logOnlys.push_back(MeasureLogOnly(form, expected, complete));
        allComplete = allComplete && complete;
    }
    const auto median = [](std::vector<qint64>& figures) {
        std::sort(figures.begin(), figures.end());
        return figures[figures.size() / 2];
    };
    const qint64 floor = median(floors);
    const qint64 relay = median(relays);
    const qint64 logOnly = median(logOnlys);

    std::printf("Progress log relay, %d texts into the visible log (%lld lines), median of %d rounds\n", kTexts,
                static_cast<long long>(expected.size()), kRounds);
    std::printf("  relay (hand-over + log):   %8.1f us per text, %8.1f ms in all\n", PerTextUs(relay),
                double(relay) / 1e6);
    std::printf("  floor (bare hand-over):    %8.1f us per text, %8.1f ms in all\n", PerTextUs(floor),
                double(floor) / 1e6);
    std::printf("  log alone (GUI thread):    %8.1f us per text, %8.1f ms in all\n", PerTextUs(logOnly),
                double(logOnly) / 1e6);
    std::printf("  relay / floor:             %8.2f (goal: at most 2)\n", double(relay) / double(floor));
    std::printf("  a 10 ms poll would take:   %8.1f us per text, %8.1f s in all (%.0fx the relay)\n", 10000.0,
                kTexts * 0.01, 10000.0 / PerTextUs(relay));
    const auto spread = [](const char* what, std::vector<qint64>& waits) {
        std::sort(waits.begin(), waits.end());
        std::printf("  %s median %6.1f us, 99%% %7.1f us, max %8.1f us\n", what, double(waits[waits.size() / 2]) / 1e3,
                    double(waits[waits.size() * 99 / 100]) / 1e3, double(waits.back()) / 1e3);
    };
    spread("relay, each text (last round):", g_textNs);
    spread("floor, each call (last round):", g_floorNs);
    std::printf("  every text in the log:     %s\n", allComplete ? "yes" : "NO");
    MainForm = nullptr;
    return allComplete ? 0 : 1;
}
