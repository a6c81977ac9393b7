#pragma once
// The relay of the flashing libraries' progress text into the log.
//
// The libraries print through PrintfCallback on the thread of the call that
// prints: the worker during programming, the GUI thread otherwise. Only text
// printed while a worker is programming is shown; it is handed over to the GUI
// thread, and the printing thread waits until the text is in the log. A library
// may also print from threads of its own: prints are served one at a time, so
// each shown text reaches the log once, in the order of the hand-overs.
//
// The log itself belongs to the front-end, which installs it as the log sink
// at its start: the wizard its log memo, a program without a window its
// standard output. Without a sink the shown text goes nowhere.

#include "devlibs/zel_api.h"
#include "update/log_join.h"

#include <QString>

#include <atomic>

class TProgramThread;

// Registered with both flashing libraries; callable from any thread. text is a
// zero-terminated 8-bit text in the system's code page, or null.
ZEL_EXTERN_C void ZEL_API PrintfCallback(const char* text);

// The worker that is programming a device, or null; set and cleared by the
// update run around each worker. Setting it waits until no print is handing
// text over on behalf of the worker it replaces (on the GUI thread, serving
// that hand-over meanwhile), so a worker can be freed once it is cleared.
class TCurrentProgramThread {
public:
    TCurrentProgramThread& operator=(TProgramThread* thread);
    TProgramThread* load() const { return m_thread.load(); }

private:
    std::atomic<TProgramThread*> m_thread{nullptr};
};
extern TCurrentProgramThread CurrentProgramThread;
// True while the last line of the log is unfinished. GUI thread only; the
// update run sets it false at its start.
extern bool LineOpen;

// A copy of PendingText: the last text PrintfCallback received, after conversion.
QString PendingTextCopy();

namespace update {

// The front-end's log: the lines that the relay joins the texts into, and
// two moments a log on screen keeps its last line in view. GUI thread only.
class TLogSink : public TLogLines {
public:
    // A progress text has been joined into the lines (not for an empty text).
    virtual void ProgressShown() {}
    // A line of its own has been appended (AppendLogLine).
    virtual void LineShown() {}
};

// Installs the log that the relay writes to; null for none. The sink must
// outlive its installation. GUI thread only.
void SetLogSink(TLogSink* sink);
TLogSink* LogSink();

// Appends a whole line of its own to the log, between progress texts (a
// notice, the error that ended a run); the next progress text starts a line
// of its own too.
void AppendLogLine(const QString& line);

} // namespace update
