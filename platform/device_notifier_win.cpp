#include "platform/device_notifier.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <windows.h>

namespace platform {

// WM_DEVICECHANGE is sent to every top-level window; the window's own message
// is answered with 1 at once and not passed on. The rebuild it asks for is
// posted and runs from the message loop, never inside the sent message: there
// the thread may make no outgoing COM call, and a device library that asks COM
// or WMI while it enumerates would fail. One rebuild per message, as before.
struct TDeviceNotifier::TImpl : QAbstractNativeEventFilter {
    TDeviceNotifier* owner;
    QPointer<QWidget> window;
    std::function<void()> onChange;

    TImpl(TDeviceNotifier* o, QWidget* w, std::function<void()> change)
        : owner(o), window(w), onChange(std::move(change))
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override
    {
        if (eventType != "windows_generic_MSG" || !window)
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_DEVICECHANGE || msg->hwnd != reinterpret_cast<HWND>(window->internalWinId()))
            return false;
        // Dropped with the notifier if it goes first.
        QMetaObject::invokeMethod(
            owner, [this] { onChange(); }, Qt::QueuedConnection);
        *result = TRUE;
        return true;
    }
};

TDeviceNotifier::TDeviceNotifier(QWidget* window, std::function<void()> onChange)
    : m_impl(new TImpl(this, window, std::move(onChange)))
{
    QCoreApplication::instance()->installNativeEventFilter(m_impl);
}

TDeviceNotifier::~TDeviceNotifier()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_impl);
    delete m_impl;
}

bool TDeviceNotifier::IsActive() const
{
    return true;
}

} // namespace platform
