// Runs one worker while the window stays live.

#include "app/main_form.h"
#include "update/gui_handover.h"
#include "update/program_thread.h"

#include <QPushButton>

using platform::TAutoEvent;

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
        return -1;                                 // the operating system refused the thread
    Thread->DoneEvent->Wait(TAutoEvent::Infinite); // the ready signal
    Thread->StartEvent->Signal();

    // A worker that ended without its done signal would keep the wait going for ever.
    if (!gui_handover::WaitProcessingEvents(*Thread->DoneEvent, kPumpInterval,
                                            [Thread] { return Thread->isFinished(); }))
        return -1;
    return Thread->Status;
}
