#pragma once
// The worker that makes one device's blocking programming call, so that the
// window stays live meanwhile. One worker per device; the update run creates
// it, ProgramNonblocking runs it, and the run frees it afterwards.

#include "devlibs/device_libs.h"
#include "platform/auto_event.h"

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>

class TProgramThread : public QThread {
public:
    // Created not started; both events auto-reset and not signalled.
    TProgramThread(const QByteArray& dn, int32_t i, const TDeviceLibs& libs);
    ~TProgramThread() override;
    TProgramThread(const TProgramThread&) = delete;
    TProgramThread& operator=(const TProgramThread&) = delete;

    std::unique_ptr<platform::TAutoEvent> StartEvent; // the go signal, given once by the GUI thread
    std::unique_ptr<platform::TAutoEvent> DoneEvent;  // the ready signal, then the done signal
    int32_t Status = 0;                               // the programming call's result
    int32_t Index = 0;                                // the card number
    QByteArray DriverName;                            // the driver family tag; empty for the older family

    // False when an event could not be created; such a worker cannot be run.
    bool EventsValid() const;
    // True once the thread can no longer signal: it was never started, the
    // system refused it, or Execute has returned. Each way wakes the GUI
    // thread's wait (update::gui_handover::Wake).
    bool Gone() const;
    // Appends the pending progress text to the log; runs on the GUI thread
    // through the hand-over of PrintfCallback (update/log_relay.cpp).
    void thread_display_string();

protected:
    // Execute: ready signal, wait for go, program, done signal.
    void run() override;
    virtual void ProgramBlocking() = 0;
    const TDeviceLibs& Libs() const { return m_libs; }

private:
    void Execute();
    TDeviceLibs m_libs;
    std::atomic<bool> m_executed{false};
};

// Older family: vaxo_flash, card number only.
class TVaxoThread : public TProgramThread {
public:
    using TProgramThread::TProgramThread;

protected:
    void ProgramBlocking() override;
};

// Newer family: zentu_flash, driver family tag and card number.
class TZentuThread : public TProgramThread {
public:
    using TProgramThread::TProgramThread;

protected:
    void ProgramBlocking() override;
};
