#include "platform/stop_requests.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler may touch: a flag and the write end of a pipe.
std::atomic<bool> g_requested{false};
std::atomic<int> g_wakeFd{-1};

void OnSignal(int /*signal*/)
{
    const int saved = errno;
    g_requested.store(true);
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

struct TStopRequests::TImpl {
    int pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previous[std::size(kSignals)] = {};
    bool told = false;
};

TStopRequests::TStopRequests(std::function<void()> firstRequest) : m_impl(std::make_unique<TImpl>())
{
    g_requested.store(false);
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
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &m_impl->previous[i]);
}

TStopRequests::~TStopRequests()
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &m_impl->previous[i], nullptr);
    g_wakeFd.store(-1);
    m_impl->notifier.reset();
    for (const int fd : m_impl->pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool TStopRequests::Requested() const
{
    return g_requested.load();
}

} // namespace platform
