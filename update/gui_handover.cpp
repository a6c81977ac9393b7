#include "update/gui_handover.h"

#include "platform/auto_event.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace gui_handover {

namespace {

struct TRequest {
    TServeFn serve = nullptr;
    void* context = nullptr;
    bool done = false;
};

std::mutex g_callers; // one cross-thread call in flight at a time
// Guards g_pending and every request's done flag. Taking it on both sides also
// tells ThreadSanitizer about the hand-over, which Qt's own event queue cannot
// (Qt is not built for it).
std::mutex g_mutex;
std::condition_variable g_served;
TRequest* g_pending = nullptr;

} // namespace

void ServePending()
{
    std::unique_lock lock(g_mutex);
    TRequest* request = g_pending;
    if (request == nullptr)
        return;
    g_pending = nullptr;
    lock.unlock();

    // The caller waits for done whatever happens, so it is set on every way out.
    struct TDone {
        TRequest* request;
        ~TDone()
        {
            {
                std::lock_guard doneLock(g_mutex);
                request->done = true;
            }
            g_served.notify_all();
        }
    } done{request};
    request->serve(request->context);
}

bool Call(TServeFn serve, void* context, platform::TAutoEvent* wake)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return false;
    if (QThread::currentThread() == application->thread()) {
        serve(context);
        return true;
    }

    std::lock_guard callerLock(g_callers);
    TRequest request{serve, context, false};
    std::unique_lock lock(g_mutex);
    g_pending = &request;
    // Posted under the lock, so the GUI thread's serving (which takes the lock
    // first) is ordered after everything done here. The posted functor holds no
    // data: Qt hands it over through its own queue, which ThreadSanitizer cannot
    // see, so nothing of it may be read before that lock is taken.
    const auto serveOnGui = [] { ServePending(); };
    QMetaObject::invokeMethod(application, serveOnGui, Qt::QueuedConnection);
    if (wake != nullptr)
        wake->Interrupt();
    g_served.wait(lock, [&request] { return request.done; });
    return true;
}

bool WaitProcessingEvents(platform::TAutoEvent& done, std::chrono::milliseconds interval,
                          const std::function<bool()>& ended)
{
    using platform::WaitResult;
    WaitResult result = WaitResult::TimedOut;
    do {
        result = done.Wait(interval);
        if (result == WaitResult::Interrupted)
            ServePending(); // the caller goes on while the other events are processed
        QCoreApplication::processEvents();
        if (result != WaitResult::Signalled && ended()) {
            // The signal is given before the end, so a last look tells whether it came.
            return done.Wait(std::chrono::milliseconds::zero()) == WaitResult::Signalled;
        }
    } while (result != WaitResult::Signalled);
    return true;
}

} // namespace gui_handover
