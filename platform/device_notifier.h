#pragma once
// Tells the window that the set of attached devices may have changed.

#include "platform/device_notices.h" // kDeviceQuietTimeMs

#include <QObject>

#include <functional>

class QWidget;

namespace platform {

// Calls onChange on the GUI thread when devices come or go.
// Windows: once for every WM_DEVICECHANGE of the given window (result 1),
// from the message loop after the message has been answered.
// Linux: as TDeviceNotices (the window plays no part).
class TDeviceNotifier : public QObject {
    Q_OBJECT
public:
    TDeviceNotifier(QWidget* window, std::function<void()> onChange);
    ~TDeviceNotifier() override;

    // False when the system's notification source could not be opened.
    bool IsActive() const;

private:
    struct TImpl;
    TImpl* m_impl;
};

} // namespace platform
