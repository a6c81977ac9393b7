// How fast the GUI thread answers while a device is programmed, against the
// same when it is idle, in one run: the delay of events posted from another
// thread (as input, paint requests and assistive technology's messages arrive)
// and how often a 1 ms timer fires. The simulated programming call prints a
// progress line every 100 ms, so hand-overs are served meanwhile too.

#include "app/main_form.h"
#include "bench/update_page.h"
#include "update/log_relay.h"
#include "update/program_thread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kEvents = 1500; // one every millisecond or so
// A round measures idle, printing and silent programming in turn, and samples add up over the
// rounds: 3 rounds of 1500 events give 4500 delays per state.
constexpr int kRounds = 3;

// The steady clock never jumps back and reads the same on all threads, so a stamp taken by the
// sender can be subtracted from a reading on the GUI thread.
qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The programming call: holds until released, printing a line every 100 ms
// unless silent.
std::mutex g_mutex;
std::condition_variable g_changed;
// Guarded by g_mutex, as is g_silent: the GUI thread resets both before a run, and the sending
// thread sets this one to end it.
bool g_release = false;
bool g_silent = false;
PrintfCallbackFn g_print = nullptr;

int32_t ZEL_API HoldWhileMeasured(const char*, int32_t)
{
    for (int line = 1;; ++line) {
        {
            std::unique_lock lock(g_mutex);
            // The predicate is tested before the first wait too, so a release that comes early is
            // not lost, and a spurious wakeup does not print a line ahead of time.
            if (g_changed.wait_for(lock, 100ms, [] { return g_release; }))
                return 0;
            if (g_silent)
                continue;
        }
        // Printed after the lock is gone: the callback may have to wait for the GUI thread, and
        // finish() needs the mutex meanwhile. The text is a temporary that dies when the callback
        // returns.
        g_print(QByteArray("Writing block " + QByteArray::number(line) + " ... ok\r\n").constData());
    }
}

int32_t ZEL_API Register(PrintfCallbackFn callback)
{
    g_print = callback;
    return 0;
}

class TStampedEvent : public QEvent {
public:
    static const QEvent::Type kType;
    explicit TStampedEvent(qint64 posted) : QEvent(kType), postedNs(posted) {}
    qint64 postedNs;
};
const QEvent::Type TStampedEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on the GUI thread, where its events are delivered, so delaysNs needs no lock although the
// events are posted from another thread.
class TReceiver : public QObject {
public:
    std::vector<qint64> delaysNs;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != TStampedEvent::kType)
            return QObject::event(event);
        delaysNs.push_back(NowNs() - static_cast<TStampedEvent*>(event)->postedNs);
        return true;
    }
};

struct TFigures {
    std::vector<qint64> postedNs;
    std::vector<qint64> timerGapNs;
};

// Posts kEvents stamped events about 1 ms apart while a 1 ms timer runs on the
// GUI thread; wait() keeps the GUI thread in the state measured until the
// sending thread calls finish().
template <typename Finish, typename Wait> void Measure(TFigures& figures, Finish finish, Wait wait)
{
    TReceiver receiver;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    qint64 last = 0;
    std::vector<qint64> gaps;
    QObject::connect(&timer, &QTimer::timeout, &receiver, [&] {
        const qint64 now = NowNs();
        // The first timeout has no predecessor to measure from, so n timeouts give n - 1 gaps.
        if (last != 0)
            gaps.push_back(now - last);
        last = now;
    });
    timer.start(1);
    std::thread sender([&receiver, &finish] {
        std::this_thread::sleep_for(50ms); // the state to measure has begun
        for (int i = 0; i < kEvents; ++i) {
            // The event must come from the heap: postEvent takes ownership and Qt deletes it after
            // delivery.
            QCoreApplication::postEvent(&receiver, new TStampedEvent(NowNs()));
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(20ms); // the last ones arrive
        // Runs on the sending thread, so whatever is passed as finish must be fit to call from
        // there.
        finish();
    });
    wait();
    // The sender uses receiver and finish by reference, so it has to end before they go out of
    // scope.
    sender.join();
    timer.stop();
    // Delivers stamped events still queued when wait() returned, so that late ones count with
    // their full delay instead of dropping out.
    QCoreApplication::sendPostedEvents(&receiver);
    figures.postedNs.insert(figures.postedNs.end(), receiver.delaysNs.begin(), receiver.delaysNs.end());
    figures.timerGapNs.insert(figures.timerGapNs.end(), gaps.begin(), gaps.end());
}

void Idle(TFigures& figures)
{
    QEventLoop loop;
    // The quit is queued to the loop's own thread: it takes effect once exec() is running, and
    // after the stamped events posted before it.
    Measure(
        figures, [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); },
        [&loop] { loop.exec(); });
}

void Programming(TFigures& figures, TMainForm& form, bool silent)
{
    {
        std::lock_guard lock(g_mutex);
        // Left true by the run before; without the reset the next programming call would return at
        // once.
        g_release = false;
        g_silent = silent;
    }
    Measure(
        figures,
        [] {
            std::lock_guard lock(g_mutex);
            g_release = true;
            g_changed.notify_all();
        },
        [&form] {
            TZentuThread worker(QByteArrayLiteral("zmely"), 1, form.Libs());
            // Set just for the duration of the call and cleared before worker is destroyed, so the
            // global does not outlive its thread object.
            CurrentProgramThread = &worker;
            form.ProgramNonblocking(&worker);
            CurrentProgramThread = nullptr;
        });
}

struct TSummary {
    double median = 0;
    double mean = 0;
    double p99 = 0;
};

// Takes a copy to sort, needs at least one sample, and turns nanoseconds into microseconds. With
// 4500 samples the median is element 2250 and the 99% figure element 4455 of the sorted values.
TSummary Summarise(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    const double sum = std::accumulate(ns.begin(), ns.end(), 0.0);
    return {double(ns[ns.size() / 2]) / 1e3, sum / double(ns.size()) / 1e3, double(ns[ns.size() * 99 / 100]) / 1e3};
}

void Report(const char* what, const std::vector<qint64>& idleNs, const std::vector<qint64>& programmingNs)
{
    const TSummary idle = Summarise(idleNs);
    const TSummary programming = Summarise(programmingNs);
    std::printf("  %s (%zu / %zu samples)\n", what, idleNs.size(), programmingNs.size());
    std::printf("    idle:         median %8.1f us, mean %8.1f us, 99%% %8.1f us\n", idle.median, idle.mean, idle.p99);
    std::printf("    programming:  median %8.1f us, mean %8.1f us, 99%% %8.1f us\n", programming.median,
                programming.mean, programming.p99);
    std::printf("    programming / idle: median %.2f, mean %.2f, 99%% %.2f (goal: at most 1.5)\n",
                programming.median / idle.median, programming.mean / idle.mean, programming.p99 / idle.p99);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, which picks the platform then; a platform
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TDeviceLibs libs = bench::LibsWithoutDevices();
    libs.DoProgramZentu = &HoldWhileMeasured;
    libs.register_printf_callback_zentu = &Register;
    TMainForm form(libs);
    bench::ShowUpdatePage(form);
    // g_print starts out null and the printing run calls it unchecked, so it is set before the
    // first round.
    Register(&PrintfCallback);

    TFigures idle;
    TFigures programming;
    TFigures silent;
    // The states alternate within a round, so a slow change in the machine's load falls on all
    // three rather than on one.
    for (int round = 0; round < kRounds; ++round) {
        Idle(idle);
        Programming(programming, form, false);
        Programming(silent, form, true);
    }
    std::printf("GUI thread while a device is programmed, against idle (%s platform), %d rounds of %d events\n",
                qPrintable(QGuiApplication::platformName()), kRounds, kEvents);
    std::printf("programming that prints a progress line every 100 ms:\n");
    Report("delay of an event posted from another thread", idle.postedNs, programming.postedNs);
    Report("interval of a 1 ms timer", idle.timerGapNs, programming.timerGapNs);
    std::printf("programming that prints nothing (the wait alone, without showing text):\n");
    Report("delay of an event posted from another thread", idle.postedNs, silent.postedNs);
    Report("interval of a 1 ms timer", idle.timerGapNs, silent.timerGapNs);
    // Cleared while form still exists, so the global does not point to a destroyed window.
    MainForm = nullptr;
    return 0;
}
