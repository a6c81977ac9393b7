#include "platform/sleep_inhibitor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace platform {

namespace {

// logind answers within milliseconds; a bus that has not answered by then is
// hung, and the run goes on without it.
constexpr int kAnswerDeadlineMs = 3000;

// One request to logind on a connection of its own. sd-bus connects,
// authenticates and calls without ever blocking; the socket notifiers drive it.
class TInhibitRequest {
public:
    // Negative errno when no system bus can be reached.
    int Open() { return sd_bus_open_system(&m_bus); }

    bool Send(const QString& who, const QString& why)
    {
        return sd_bus_call_method_async(m_bus, &m_slot, "org.freedesktop.login1", "/org/freedesktop/login1",
                                        "org.freedesktop.login1.Manager", "Inhibit", &TInhibitRequest::OnReply, this,
                                        "ssss", "sleep:idle:shutdown", who.toUtf8().constData(),
                                        why.toUtf8().constData(), "block") >= 0;
    }

    ~TInhibitRequest()
    {
        // Closing the connection drops an answer still to come, and with it
        // the descriptor it would bring: the kernel closes descriptors in
        // flight to a socket that is gone.
        sd_bus_slot_unref(m_slot);
        sd_bus_close_unref(m_bus);
        if (m_inhibitor >= 0)
            ::close(m_inhibitor);
    }
    TInhibitRequest() = default;
    TInhibitRequest(const TInhibitRequest&) = delete;
    TInhibitRequest& operator=(const TInhibitRequest&) = delete;

    int Socket() const { return sd_bus_get_fd(m_bus); }
    bool WantsToWrite() const { return (sd_bus_get_events(m_bus) & POLLOUT) != 0; }
    // logind has said its last word (the inhibitor or a refusal), or the connection broke.
    bool Finished() const { return m_finished; }
    // The bus says no logind is there to ask: a system without it, where
    // nothing could have been held.
    bool NoLogind() const
    {
        return m_error == "org.freedesktop.DBus.Error.ServiceUnknown" ||
               m_error == "org.freedesktop.DBus.Error.NameHasNoOwner";
    }
    // The inhibitor's descriptor, handed over once; -1 if there is none.
    int TakeInhibitor() { return std::exchange(m_inhibitor, -1); }

    void Process()
    {
        int r = 0;
        while (!m_finished && (r = sd_bus_process(m_bus, nullptr)) > 0) {}
        if (r < 0)
            m_finished = true; // the bus closed the connection or spoke nonsense
    }

private:
    static int OnReply(sd_bus_message* reply, void* self, sd_bus_error*)
    {
        auto& request = *static_cast<TInhibitRequest*>(self);
        request.m_finished = true;
        if (sd_bus_message_is_method_error(reply, nullptr)) {
            const sd_bus_error* error = sd_bus_message_get_error(reply);
            request.m_error = error != nullptr && error->name != nullptr ? error->name : "unnamed error";
            return 0;
        }
        int fd = -1;
        // The message owns its descriptor; ours lives until the run lets go.
        if (sd_bus_message_read(reply, "h", &fd) > 0)
            request.m_inhibitor = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        return 0;
    }

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_slot = nullptr;
    bool m_finished = false;
    int m_inhibitor = -1;
    std::string m_error; // the name of the error logind (or the bus) answered with
};

// Waits for the request's end with the window live: it paints and answers
// screen readers, while the user's input waits. False when the deadline came
// first.
bool WaitForAnswer(TInhibitRequest& request)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QSocketNotifier readable(request.Socket(), QSocketNotifier::Read);
    QSocketNotifier writable(request.Socket(), QSocketNotifier::Write);
    const auto step = [&] {
        request.Process();
        writable.setEnabled(!request.Finished() && request.WantsToWrite());
        if (request.Finished())
            loop.quit();
    };
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, step);
    QObject::connect(&writable, &QSocketNotifier::activated, &loop, step);
    step();
    if (!request.Finished()) {
        deadline.start(kAnswerDeadlineMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return request.Finished();
}

} // namespace

// logind keeps the inhibitor as long as the descriptor it hands out is open.
struct TSleepInhibitor::TImpl {
    int lock = -1;

    ~TImpl()
    {
        if (lock >= 0)
            ::close(lock);
    }
};

TSleepInhibitor::TSleepInhibitor(quintptr, const QString& who, const QString& why, const TNotice& notice)
    : m_impl(new TImpl)
{
    TInhibitRequest request;
    const int opened = request.Open();
    // No system bus: nothing to wait for, and nothing the user could change.
    // A bus whose socket takes no more connections is hung, as is one that
    // never answers.
    if (opened < 0 && opened != -EAGAIN)
        return;
    if (opened >= 0 && request.Send(who, why) && WaitForAnswer(request)) {
        m_impl->lock = request.TakeInhibitor();
        // A refusal (polkit's AccessDenied over SSH or in CI) leaves the
        // machine free to sleep as much as a hung bus does; only a system
        // without logind has nothing to say.
        if (m_impl->lock >= 0 || request.NoLogind())
            return;
    }
    if (notice)
        notice(QCoreApplication::translate("Run", "The system could not be kept awake for this run."));
}

TSleepInhibitor::~TSleepInhibitor() = default;

void TSleepInhibitor::Release()
{
    // Closing the descriptor ends the inhibitor.
    if (m_impl->lock >= 0)
        ::close(m_impl->lock);
    m_impl->lock = -1;
}

bool TSleepInhibitor::IsHeld() const
{
    return m_impl->lock >= 0;
}

} // namespace platform
