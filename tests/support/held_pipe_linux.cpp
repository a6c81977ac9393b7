/*
 * Holds the pipe as two descriptors, -1 standing for an end that isn't open. A test attaches the
 * write end, starts the process and then closes its own copy, because ReadSome meets the end of
 * the pipe only when no write end is left open.
 */
#include "tests/support/held_pipe.h"

#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

struct THeldPipe::TImpl {
    int fds[2] = {-1, -1};
};

THeldPipe::THeldPipe() : m_impl(new TImpl)
{
    if (::pipe2(m_impl->fds, O_CLOEXEC) != 0)
        m_impl->fds[0] = m_impl->fds[1] = -1;
}

THeldPipe::~THeldPipe()
{
    CloseReadEnd();
    CloseWriteEnd();
    delete m_impl;
}

bool THeldPipe::Valid() const
{
    return m_impl->fds[0] >= 0 && m_impl->fds[1] >= 0;
}

void THeldPipe::AttachAsStandardOutput(QProcess& process)
{
    const int writeEnd = m_impl->fds[1];
    // Runs in the child before the program is loaded. The copy made by dup2 lacks close-on-exec,
    // so it survives while both original descriptors close.
    process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
}

void THeldPipe::AttachAsStandardError(QProcess& process)
{
    const int writeEnd = m_impl->fds[1];
    process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDERR_FILENO); });
}

void THeldPipe::CloseWriteEnd()
{
    if (m_impl->fds[1] >= 0)
        ::close(m_impl->fds[1]);
    m_impl->fds[1] = -1;
}

void THeldPipe::CloseReadEnd()
{
    if (m_impl->fds[0] >= 0)
        ::close(m_impl->fds[0]);
    m_impl->fds[0] = -1;
}

bool THeldPipe::ReadSome(QByteArray& out, int waitMs)
{
    pollfd readable{m_impl->fds[0], POLLIN, 0};
    if (::poll(&readable, 1, waitMs) <= 0)
        return true;
    char buffer[65536];
    const ssize_t got = ::read(m_impl->fds[0], buffer, sizeof buffer);
    // With the last writer gone, poll returns at once and read gives 0.
    if (got <= 0)
        return false;
    out.append(buffer, got);
    return true;
}
