// Runs one worker while the window stays live.

#include "app/main_form.h"
#include "update/program_thread.h"

#include <QCoreApplication>
#include <QPushButton>

using platform::TAutoEvent;
using platform::WaitResult;

namespace {

constexpr std::chrono::milliseconds kPumpInterval{10};

} // namespace

int32_t TMainForm::ProgramNonblocking(TProgramThread* Thread)
{
    BackBtn->setEnabled(false);
    ProgramBtn->setEnabled(false);
    if (Thread == nullptr || !Thread->EventsValid())
        return -1;

    Thread->start();
    if (!Thread->isRunning() && !Thread->isFinished())
        return -1; // the operating system refused the thread
    Thread->DoneEvent->Wait(TAutoEvent::Infinite); // the ready signal
    Thread->StartEvent->Signal();

    // A progress hand-over interrupts the wait, so it is served at once
    // instead of at the end of the interval.
    WaitResult result = WaitResult::TimedOut;
    do {
        result = Thread->DoneEvent->Wait(kPumpInterval);
        QCoreApplication::processEvents();
        // A worker that ended without its done signal would keep this loop going for ever.
        if (result != WaitResult::Signalled && Thread->isFinished()) {
            result = Thread->DoneEvent->Wait(std::chrono::milliseconds::zero());
            if (result != WaitResult::Signalled)
                return -1;
        }
    } while (result != WaitResult::Signalled);
    return Thread->Status;
}
