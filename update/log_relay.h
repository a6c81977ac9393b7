#pragma once
// The relay of the flashing libraries' progress text into the log memo.
//
// The libraries print through PrintfCallback on the thread of the call that
// prints: the worker during programming, the GUI thread otherwise. Only text
// printed while a worker is programming is shown; it is handed over to the GUI
// thread, and the printing thread waits until the text is in the log. A library
// may also print from threads of its own: prints are served one at a time, so
// each shown text reaches the log once, in the order of the hand-overs.

#include "devlibs/zel_api.h"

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
