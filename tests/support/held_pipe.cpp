/*
 * Builds the timed reads on ReadSome, which returns true when a wait brought nothing and false at
 * the end of the pipe.
 */
#include "tests/support/held_pipe.h"

#include <QDeadlineTimer>

bool THeldPipe::ReadUntil(const QByteArray& text, QByteArray& out, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Slices of 100 ms let the deadline be noticed.
    while (!out.contains(text) && !deadline.hasExpired()) {
        if (!ReadSome(out, 100))
            break;
    }
    return out.contains(text);
}

bool THeldPipe::ReadToEnd(QByteArray& out, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!ReadSome(out, 100))
            return true;
    }
    return false;
}
