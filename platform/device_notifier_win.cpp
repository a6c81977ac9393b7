#include "platform/device_notifier.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <windows.h>

namespace platform {

// WM_DEVICECHANGE is sent to every top-level window; the window's own message
// is handled here and answered with 1, and not passed on.
struct TDeviceNotifier::TImpl : QAbstractNativeEventFilter {
    QPointer<QWidget> window;
    std::function<void()> onChange;

    TImpl(QWidget* w, std::function<void()> change) : window(w), onChange(std::move(change)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override
    {
        if (eventType != "windows_generic_MSG" || !window)
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_DEVICECHANGE || msg->hwnd != reinterpret_cast<HWND>(window->internalWinId()))
            return false;
        onChange();
        *result = 1;
        return true;
    }
};

TDeviceNotifier::TDeviceNotifier(QWidget* window, std::function<void()> onChange)
    : m_impl(new TImpl(window, std::move(onChange)))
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
