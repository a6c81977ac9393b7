#include "update/program_nonblocking.h"

#include "update/gui_handover.h"
#include "update/program_thread.h"

#include <QCoreApplication>

using platform::TAutoEvent;
using platform::WaitResult;

namespace update {

namespace {

// The worker wakes the wait with each signal and at its end; this is only how
// long a lost wake could go unnoticed.
constexpr std::chrono::milliseconds kLookAtLeastEvery{10};

// Serves every event until the worker gives its next signal (the ready signal,
// then the done signal) and consumes it. False when the worker is gone without
// giving it: never started, refused by the system, or ended early.
bool WaitForSignal(TProgramThread& worker)
{
    TAutoEvent& event = *worker.DoneEvent;
    const auto consume = [&event] { return event.Wait(std::chrono::milliseconds::zero()) == WaitResult::Signalled; };
    bool signalled = false;
    gui_handover::WaitServingEvents(
        [&] {
            if (consume()) {
                signalled = true;
                return true;
            }
            if (!worker.Gone())
                return false;
            // A worker signals before it ends, so a last look tells whether the signal came.
            signalled = consume();
            return true;
        },
        kLookAtLeastEvery);
    return signalled;
}

} // namespace

int32_t ProgramNonblocking(TProgramThread* thread)
{
    if (thread == nullptr || !thread->EventsValid())
        return -1;

    thread->start();
    if (!WaitForSignal(*thread)) // the ready signal
        return -1;
    thread->StartEvent->Signal();
    if (!WaitForSignal(*thread)) // the done signal
        return -1;
    QCoreApplication::processEvents();
    return thread->Status;
}

} // namespace update
