/*
 * Turns SIGWINCH into a callback run from the event loop. The handler writes one byte to a pipe,
 * and a QSocketNotifier on the read end empties it and runs the callback, outside signal context.
 * The write end reaches the handler through a global, so it serves one object at a time.
 */
#include "platform/terminal_resizes.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<int> g_wakeFd{-1};

void OnResize(int /*signal*/)
{
    // write may change errno under the code that the signal interrupted.
    const int saved = errno;
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe refuses the byte, but the bytes already in it wake the loop.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

struct TTerminalResizes::TImpl {
    int pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previous = {};
    bool installed = false;
};

TTerminalResizes::TTerminalResizes(std::function<void()> changed) : m_impl(std::make_unique<TImpl>())
{
    // A pipe that never blocks the handler; the event loop reads it.
    if (::pipe2(m_impl->pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_wakeFd.store(m_impl->pipe[1]);
    m_impl->notifier = std::make_unique<QSocketNotifier>(m_impl->pipe[0], QSocketNotifier::Read);
    QObject::connect(m_impl->notifier.get(), &QSocketNotifier::activated,
                     [impl = m_impl.get(), changed = std::move(changed)] {
                         char buffer[16];
                         // Several resizes before the loop gets here end in one callback.
                         while (::read(impl->pipe[0], buffer, sizeof buffer) > 0) {}
                         if (changed)
                             changed();
                     });
    struct sigaction action = {};
    action.sa_handler = OnResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_impl->installed = ::sigaction(SIGWINCH, &action, &m_impl->previous) == 0;
}

TTerminalResizes::~TTerminalResizes()
{
    // The old handler returns before the pipe closes, or a late signal could write to a reused
    // descriptor.
    if (m_impl->installed)
        ::sigaction(SIGWINCH, &m_impl->previous, nullptr);
    g_wakeFd.store(-1);
    m_impl->notifier.reset();
    for (const int fd : m_impl->pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace platform
