#include "platform/device_notifier.h"

#include <QSocketNotifier>

#include <libudev.h>

namespace platform {

// Listens on the udev monitor: every device event that udev has processed
// (added, removed, changed; any subsystem) counts as a device change.
struct TDeviceNotifier::TImpl {
    std::function<void()> onChange;
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    QSocketNotifier* notifier = nullptr;

    ~TImpl()
    {
        delete notifier;
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }

    // The monitor's socket does not block: take every event that is waiting.
    void Drain()
    {
        while (udev_device* device = udev_monitor_receive_device(monitor)) {
            udev_device_unref(device);
            onChange();
        }
    }
};

TDeviceNotifier::TDeviceNotifier(QWidget*, std::function<void()> onChange) : m_impl(new TImpl{std::move(onChange)})
{
    // Without udev (a container, a build machine) there are no notices at all;
    // the list is still rebuilt by F5 and the Refresh button.
    m_impl->context = udev_new();
    if (!m_impl->context)
        return;
    m_impl->monitor = udev_monitor_new_from_netlink(m_impl->context, "udev");
    if (!m_impl->monitor || udev_monitor_enable_receiving(m_impl->monitor) < 0)
        return;
    const int fd = udev_monitor_get_fd(m_impl->monitor);
    if (fd < 0)
        return;
    m_impl->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(m_impl->notifier, &QSocketNotifier::activated, this, [this] { m_impl->Drain(); });
}

TDeviceNotifier::~TDeviceNotifier()
{
    delete m_impl;
}

bool TDeviceNotifier::IsActive() const
{
    return m_impl->notifier != nullptr;
}

} // namespace platform
