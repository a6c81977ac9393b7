#pragma once
// Tells the window that the set of attached devices may have changed.

#include <QObject>

#include <functional>

class QWidget;

namespace platform {

// On Linux one plug gives a burst of 5 to 10 notices while the kernel is
// still binding drivers; they count once, when no further notice has come for
// this long. Long enough to span a USB device's interfaces and driver binds,
// short enough that the list follows the hand at once.
inline constexpr int kDeviceQuietTimeMs = 300;

// Calls onChange on the GUI thread when devices come or go.
// Windows: once for every WM_DEVICECHANGE of the given window (result 1),
// from the message loop after the message has been answered.
// Linux: usb and pci devices added, removed, bound or unbound, once per burst
// (see kDeviceQuietTimeMs); other subsystems and "change" events never count.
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
