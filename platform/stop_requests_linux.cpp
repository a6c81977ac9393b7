#include "platform/stop_requests.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <iterator>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler may touch: atomics and the write end of a pipe.
std::atomic<int> g_firstSignal{0};
std::atomic<int64_t> g_firstAtMs{0}; // wall clock, ms since the epoch
std::atomic<int> g_wakeFd{-1};

void OnSignal(int signal)
{
    const int saved = errno;
    int none = 0;
    if (g_firstSignal.compare_exchange_strong(none, signal)) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now); // async-signal-safe, unlike the rest of the clocks' interfaces
        g_firstAtMs.store(int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    }
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals)
        sigaddset(&set, signal);
    return set;
}

} // namespace

struct TStopRequests::TImpl {
    int pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previous[std::size(kSignals)] = {};
    bool installed[std::size(kSignals)] = {};
    bool told = false;
};

TStopRequests::TStopRequests(std::function<void()> firstRequest) : m_impl(std::make_unique<TImpl>())
{
    g_firstSignal.store(0);
    g_firstAtMs.store(0);
    // A pipe that never blocks the handler; the event loop reads it.
    if (::pipe2(m_impl->pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeFd.store(m_impl->pipe[1]);
        m_impl->notifier = std::make_unique<QSocketNotifier>(m_impl->pipe[0], QSocketNotifier::Read);
        QObject::connect(m_impl->notifier.get(), &QSocketNotifier::activated,
                         [impl = m_impl.get(), firstRequest = std::move(firstRequest)] {
                             char buffer[16];
                             while (::read(impl->pipe[0], buffer, sizeof buffer) > 0) {}
                             if (!impl->told && firstRequest) {
                                 impl->told = true;
                                 firstRequest();
                             }
                         });
    }
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the libraries' calls on this thread go on
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        // Ignored since the program started (nohup, a job in the background):
        // whoever started it did not want it stopped by that signal.
        struct sigaction current = {};
        if (::sigaction(kSignals[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        m_impl->installed[i] = ::sigaction(kSignals[i], &action, &m_impl->previous[i]) == 0;
    }
}

TStopRequests::~TStopRequests()
{
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (m_impl->installed[i])
            ::sigaction(kSignals[i], &m_impl->previous[i], nullptr);
    }
    g_wakeFd.store(-1);
    m_impl->notifier.reset();
    for (const int fd : m_impl->pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool TStopRequests::Requested() const
{
    return g_firstSignal.load() != 0;
}

QString TStopRequests::Who() const
{
    switch (g_firstSignal.load()) {
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QString();
    }
}

QDateTime TStopRequests::When() const
{
    if (!Requested())
        return QDateTime();
    // Stored right after the signal itself: a reader in between takes the time it reads.
    const int64_t ms = g_firstAtMs.load();
    return ms != 0 ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime::currentDateTimeUtc();
}

void KeepStopRequestsOffThisThread()
{
    sigset_t set = StopSignals();
    // The terminal's resizes too (platform/terminal_resizes.h): a handled
    // signal cuts a library's sleep short on the thread that takes it.
    sigaddset(&set, SIGWINCH);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

} // namespace platform
