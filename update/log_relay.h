#pragma once
// The relay of the flashing libraries' progress text into the log memo.
//
// The libraries print through PrintfCallback on the thread of the call that
// prints: the worker during programming, the GUI thread otherwise. Only text
// printed while a worker is programming is shown; it is handed over to the GUI
// thread, and the printing thread waits until the text is in the log.

#include "devlibs/zel_api.h"

#include <QString>

#include <atomic>

class TProgramThread;

// Registered with both flashing libraries; callable from any thread. text is a
// zero-terminated 8-bit text in the system's code page, or null.
ZEL_EXTERN_C void ZEL_API PrintfCallback(const char* text);

// The worker that is programming a device, or null; set and cleared by the
// update run around each worker.
extern std::atomic<TProgramThread*> CurrentProgramThread;
// True while the last line of the log is unfinished. GUI thread only; the
// update run sets it false at its start.
extern bool LineOpen;

// A copy of PendingText: the last text PrintfCallback received, after conversion.
QString PendingTextCopy();
