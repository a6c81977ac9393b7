#include "platform/sleep_inhibitor.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QString>

#include <windows.h>

namespace platform {

// The system stays awake through the thread's execution state; a shutdown
// shows the reason on the window and is refused: a reason alone only names
// the program while Windows shuts down all the same. The execution state only
// keeps the machine from idling into sleep: closing the lid or Start > Sleep
// still suspends it, and the run's log says so, for a failure that follows.
struct TSleepInhibitor::TImpl : QAbstractNativeEventFilter {
    HWND window = nullptr;
    HWND reasonWindow = nullptr;
    TNotice notice;
    bool held = false;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_QUERYENDSESSION) {
            *result = FALSE;
            return true;
        }
        // Every top-level window hears of it; the run's window tells once.
        if (msg->message == WM_POWERBROADCAST && msg->wParam == PBT_APMSUSPEND && msg->hwnd == window && notice)
            notice(QCoreApplication::translate("Run",
                                               "The computer is going to sleep while a device is being programmed."));
        return false;
    }

    void Release()
    {
        if (!held)
            return;
        held = false;
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        if (reasonWindow != nullptr)
            ShutdownBlockReasonDestroy(reasonWindow);
        reasonWindow = nullptr;
        SetThreadExecutionState(ES_CONTINUOUS);
    }
};

TSleepInhibitor::TSleepInhibitor(quintptr window, const QString&, const QString& why, const TNotice& notice)
    : m_impl(new TImpl)
{
    m_impl->window = reinterpret_cast<HWND>(window);
    m_impl->notice = notice;
    m_impl->held = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0;
    if (!m_impl->held)
        return;
    if (window != 0) {
        const auto hwnd = reinterpret_cast<HWND>(window);
        if (ShutdownBlockReasonCreate(hwnd, reinterpret_cast<LPCWSTR>(why.utf16())))
            m_impl->reasonWindow = hwnd;
    }
    QCoreApplication::instance()->installNativeEventFilter(m_impl.get());
}

TSleepInhibitor::~TSleepInhibitor()
{
    m_impl->Release();
}

void TSleepInhibitor::Release()
{
    m_impl->Release();
}

bool TSleepInhibitor::IsHeld() const
{
    return m_impl->held;
}

} // namespace platform
