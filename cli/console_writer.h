#pragma once
// Standard output and standard error of the command-line program, written by
// a writer of its own: nothing the program does while a device is programmed
// waits for a paused terminal or a slow reader of a pipe. Whole chunks of
// text are written in the order they were handed over, across both streams,
// and a stream that fails is remembered, so the program can say so and end
// with an exit code that tells.

#include "update/queued_writer.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <mutex>

enum class TConsoleStream { Out, Err };

class TConsoleWriter {
public:
    // Writes to out and err (standard output and error unless a test gives files).
    explicit TConsoleWriter(std::FILE* out = stdout, std::FILE* err = stderr);
    // Writes what is still queued.
    ~TConsoleWriter();
    TConsoleWriter(const TConsoleWriter&) = delete;
    TConsoleWriter& operator=(const TConsoleWriter&) = delete;

    // Queues a chunk; it is written whole, after everything queued before it.
    // Nothing more is written to a stream once a write to it has failed.
    void Write(TConsoleStream stream, const QByteArray& chunk);
    // Returns once everything queued so far is written.
    void Drain();
    // Why the stream could not be written ("No space left on device"); empty
    // while everything queued so far has been written. Any thread.
    QString Failure(TConsoleStream stream) const;

    // The program's writer while one lives; null otherwise.
    static TConsoleWriter* Current();

private:
    std::FILE* File(TConsoleStream stream) const;

    std::FILE* m_out;
    std::FILE* m_err;
    mutable std::mutex m_mutex;
    QString m_failure[2];
    TConsoleWriter* m_before = nullptr;
    update::TQueuedWriter m_writer; // last: goes first, after writing what is queued
};

// Standard output and standard error through the program's writer (straight
// to the stream when none lives), in the system's code page.
void WriteStandardOutput(const QString& text);
void WriteStandardError(const QString& text);
