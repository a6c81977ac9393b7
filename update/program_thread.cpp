#include "update/program_thread.h"

#include "platform/stop_requests.h"
#include "update/gui_handover.h"
#include "update/log_relay.h"

#include <QCoreApplication>

using platform::TAutoEvent;
using platform::WaitResult;

TProgramThread::TProgramThread(const QByteArray& dn, int32_t i, const TDeviceLibs& libs)
    : StartEvent(std::make_unique<TAutoEvent>()),
      DoneEvent(std::make_unique<TAutoEvent>()),
      Index(i),
      DriverName(dn),
      m_libs(libs)
{
}

TProgramThread::~TProgramThread()
{
    // A worker still waiting for its go signal gives up instead of keeping the
    // events (and this object) alive.
    if (StartEvent != nullptr)
        StartEvent->Interrupt();
    // A worker that is still programming may be waiting on the GUI thread to
    // show its progress text; keep serving it, or joining would never end.
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        wait();
    } else {
        while (!wait(QDeadlineTimer(10)))
            update::gui_handover::ServePending();
    }
    // Qt's join is invisible to ThreadSanitizer; this shows it that the
    // worker's last write came before the object goes.
    (void)m_executed.load();
    // A print from another thread may still be handing text over on this
    // worker's behalf; it is served before the worker goes.
    if (CurrentProgramThread.load() == this)
        CurrentProgramThread = nullptr;
}

bool TProgramThread::EventsValid() const
{
    return StartEvent != nullptr && StartEvent->IsValid() && DoneEvent != nullptr && DoneEvent->IsValid();
}

bool TProgramThread::Gone() const
{
    return m_executed || !isRunning();
}

void TProgramThread::run()
{
    // Ctrl+C, SIGTERM and SIGHUP go to the application's thread, which lets
    // this call finish; here they would cut the library's own sleeps and
    // reads short (EINTR).
    platform::KeepStopRequestsOffThisThread();
    Execute();
    m_executed = true;
    update::gui_handover::Wake();
}

void TProgramThread::Execute()
{
    if (!EventsValid())
        return;
    DoneEvent->Signal();
    update::gui_handover::Wake();
    if (StartEvent->Wait(TAutoEvent::Infinite) != WaitResult::Signalled)
        return;
    try {
        ProgramBlocking();
    } catch (...) {
        // The GUI thread waits for the done signal; an error must not keep it waiting.
        Status = -1;
    }
    DoneEvent->Signal();
    update::gui_handover::Wake();
}

void TVaxoThread::ProgramBlocking()
{
    Status = Libs().DoProgram != nullptr ? Libs().DoProgram(Index) : -1;
}

void TZentuThread::ProgramBlocking()
{
    Status = Libs().DoProgramZentu != nullptr ? Libs().DoProgramZentu(DriverName.constData(), Index) : -1;
}
