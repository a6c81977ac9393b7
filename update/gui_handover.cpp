#include "update/gui_handover.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace update::gui_handover {

namespace {

struct TRequest {
    TServeFn serve = nullptr;
    void* context = nullptr;
    bool done = false;
};

// Guards the turn, g_pending and every request's done flag. Taking it on both
// sides also tells ThreadSanitizer about the hand-over, which Qt's own event
// queue cannot (Qt is not built for it).
std::mutex g_mutex;
std::condition_variable g_changed; // the turn was given back, a call came or was served
bool g_turnTaken = false;
TRequest* g_pending = nullptr;

bool OnGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// Serves g_pending, if any; lock is held on entry and on return.
void ServeLocked(std::unique_lock<std::mutex>& lock)
{
    TRequest* request = g_pending;
    if (request == nullptr)
        return;
    g_pending = nullptr;
    lock.unlock();
    // The caller waits for done whatever happens, so it is set on every way out.
    struct TDone {
        std::unique_lock<std::mutex>& lock;
        TRequest* request;
        ~TDone()
        {
            lock.lock();
            request->done = true;
            g_changed.notify_all();
        }
    } done{lock, request};
    request->serve(request->context);
}

// A wait of the GUI thread in progress; waits nest when an event served in one
// opens another.
struct TWait {
    QEventLoop* loop = nullptr;
    const std::function<bool()>* ended = nullptr;
    bool over = false;
    TWait* outer = nullptr;
};
TWait* g_innermostWait = nullptr; // GUI thread only

void LookAt(TWait& wait)
{
    if (wait.over || !(*wait.ended)())
        return;
    wait.over = true;
    wait.loop->quit();
}

void LookAtWaits()
{
    for (TWait* wait = g_innermostWait; wait != nullptr; wait = wait->outer)
        LookAt(*wait);
}

} // namespace

TTurn::TTurn()
{
    std::unique_lock lock(g_mutex);
    if (OnGuiThread()) {
        while (g_turnTaken) {
            if (g_pending != nullptr)
                ServeLocked(lock);
            else
                g_changed.wait(lock);
        }
    } else {
        g_changed.wait(lock, [] { return !g_turnTaken; });
    }
    g_turnTaken = true;
}

TTurn::~TTurn()
{
    std::lock_guard lock(g_mutex);
    g_turnTaken = false;
    g_changed.notify_all();
}

void ServePending()
{
    std::unique_lock lock(g_mutex);
    ServeLocked(lock);
}

bool Call(const TTurn& /*turn*/, TServeFn serve, void* context)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return false;
    if (OnGuiThread()) {
        serve(context);
        return true;
    }

    TRequest request{serve, context, false};
    std::unique_lock lock(g_mutex);
    g_pending = &request;
    // Posted under the lock, so the GUI thread's serving (which takes the lock
    // first) is ordered after everything done here. The posted functor holds no
    // data: Qt hands it over through its own queue, which ThreadSanitizer cannot
    // see, so nothing of it may be read before that lock is taken.
    const auto serveOnGui = [] { ServePending(); };
    QMetaObject::invokeMethod(application, serveOnGui, Qt::QueuedConnection);
    g_changed.notify_all(); // a GUI thread that waits for the turn serves it from there
    g_changed.wait(lock, [&request] { return request.done; });
    return true;
}

void Wake()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    const auto look = [] { LookAtWaits(); };
    QMetaObject::invokeMethod(application, look, Qt::QueuedConnection);
}

void WaitServingEvents(const std::function<bool()>& ended, std::chrono::milliseconds lookEvery)
{
    if (ended())
        return;
    QEventLoop loop;
    TWait wait{&loop, &ended, false, g_innermostWait};
    g_innermostWait = &wait;
    // Only a safety net: every change that ends a wait also wakes it.
    QTimer safetyNet;
    QObject::connect(&safetyNet, &QTimer::timeout, &loop, [&wait] { LookAt(wait); });
    safetyNet.start(lookEvery);
    loop.exec();
    // An application that quits ends every event loop, and one started after
    // that returns at once; the wait still lasts until it is over.
    while (!wait.over)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    g_innermostWait = wait.outer;
}

} // namespace update::gui_handover
