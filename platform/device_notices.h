#pragma once
// Device notices for a program without a window (zentuflash waiting for its
// devices to come back after their restart): calls onChange from the event
// loop of the thread that made the object when devices may have come or gone.

#include <QObject>

#include <functional>

namespace platform {

// On Linux one plug gives a burst of 5 to 10 notices while the kernel is
// still binding drivers; they count once, when no further notice has come for
// this long. Long enough to span a USB device's interfaces and driver binds,
// short enough that the list follows the hand at once.
inline constexpr int kDeviceQuietTimeMs = 300;

// Linux: usb and pci devices added, removed, bound or unbound, once per burst
// (see kDeviceQuietTimeMs); other subsystems and "change" events never count.
// Windows: once for every WM_DEVICECHANGE that a hidden top-level window of
// its own receives (the system sends it to every top-level window).
class TDeviceNotices : public QObject {
    Q_OBJECT
public:
    explicit TDeviceNotices(std::function<void()> onChange);
    ~TDeviceNotices() override;
    TDeviceNotices(const TDeviceNotices&) = delete;
    TDeviceNotices& operator=(const TDeviceNotices&) = delete;

    // False when the system's notification source could not be opened.
    bool IsActive() const;

private:
    struct TImpl;
    TImpl* m_impl;
};

} // namespace platform
