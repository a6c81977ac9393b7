/*
 * Holds the pipe as two handles, null for an end that isn't open, and passes the write end on
 * through the startup information of the process. Anonymous pipes have no timed read, so ReadSome
 * peeks repeatedly and reads only what is already there. The test must close its own write handle
 * after the start, or peeking never fails and the end goes unseen.
 */
#include "tests/support/held_pipe.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <windows.h>

struct THeldPipe::TImpl {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

THeldPipe::THeldPipe() : m_impl(new TImpl)
{
    // CreatePipe takes one inheritance setting for both ends, so the read end is switched back
    // afterwards.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&m_impl->read, &m_impl->write, &inherited, 0)) {
        m_impl->read = m_impl->write = nullptr;
        return;
    }
    // Only the program gets the write end.
    SetHandleInformation(m_impl->read, HANDLE_FLAG_INHERIT, 0);
}

THeldPipe::~THeldPipe()
{
    CloseReadEnd();
    CloseWriteEnd();
    delete m_impl;
}

bool THeldPipe::Valid() const
{
    return m_impl->read != nullptr && m_impl->write != nullptr;
}

void THeldPipe::AttachAsStandardOutput(QProcess& process)
{
    HANDLE writeEnd = m_impl->write;
    process.setCreateProcessArgumentsModifier([writeEnd](QProcess::CreateProcessArguments* arguments) {
        // Without this flag hStdOutput is ignored. The handle was copied when attaching but is
        // used at the start, so the write end must stay open until then.
        arguments->startupInfo->dwFlags |= STARTF_USESTDHANDLES;
        arguments->startupInfo->hStdOutput = writeEnd;
        arguments->inheritHandles = TRUE;
    });
}

void THeldPipe::AttachAsStandardError(QProcess& process)
{
    HANDLE writeEnd = m_impl->write;
    process.setCreateProcessArgumentsModifier([writeEnd](QProcess::CreateProcessArguments* arguments) {
        arguments->startupInfo->dwFlags |= STARTF_USESTDHANDLES;
        arguments->startupInfo->hStdError = writeEnd;
        arguments->inheritHandles = TRUE;
    });
}

void THeldPipe::CloseWriteEnd()
{
    if (m_impl->write != nullptr)
        CloseHandle(m_impl->write);
    m_impl->write = nullptr;
}

void THeldPipe::CloseReadEnd()
{
    if (m_impl->read != nullptr)
        CloseHandle(m_impl->read);
    m_impl->read = nullptr;
}

bool THeldPipe::ReadSome(QByteArray& out, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    DWORD available = 0;
    for (;;) {
        // With a writer still there and nothing written, this succeeds with 0 bytes; the loop then
        // tries again every 10 ms, about ten times for a waitMs of 100.
        if (!PeekNamedPipe(m_impl->read, nullptr, 0, nullptr, &available, nullptr))
            return false; // the program has closed its end
        if (available > 0 || deadline.hasExpired())
            break;
        QThread::msleep(10);
    }
    if (available == 0)
        return true;
    // Asking for just the bytes peeked keeps ReadFile from blocking.
    QByteArray buffer(qsizetype(available), '\0');
    DWORD got = 0;
    if (!ReadFile(m_impl->read, buffer.data(), available, &got, nullptr))
        return false;
    out.append(buffer.constData(), qsizetype(got));
    return true;
}
