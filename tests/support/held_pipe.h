#pragma once
// A pipe that a test holds as a program's standard output: it reads when it
// chooses (a paused terminal, a reader that is slow to come), or closes its
// end (a reader that has gone, as "| head -1" does after its line).

#include <QByteArray>

class QProcess;

class THeldPipe {
public:
    THeldPipe(); // creates the pipe; Valid() tells whether it could
    ~THeldPipe();
    THeldPipe(const THeldPipe&) = delete;
    THeldPipe& operator=(const THeldPipe&) = delete;

    bool Valid() const;
    // Makes the pipe the standard output (or error) of process, which is about to start.
    void AttachAsStandardOutput(QProcess& process);
    void AttachAsStandardError(QProcess& process);
    // After the start: the program holds the only write end, so the pipe
    // ends when the program does.
    void CloseWriteEnd();
    // The reader goes: every later write of the program fails.
    void CloseReadEnd();
    // Reads until text has come, the program has closed its end, or the time
    // ran out; appends what came to out. True when text came.
    bool ReadUntil(const QByteArray& text, QByteArray& out, int timeoutMs);
    // Reads until the program has closed its end; false when the time ran out first.
    bool ReadToEnd(QByteArray& out, int timeoutMs);

private:
    // Reads what there is, waiting at most waitMs for something; false at the end of the pipe.
    bool ReadSome(QByteArray& out, int waitMs);

    struct TImpl;
    TImpl* m_impl;
};
