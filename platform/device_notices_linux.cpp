#include "platform/device_notices.h"

#include <QSocketNotifier>
#include <QTimer>

#include <libudev.h>

#include <cstring>

namespace platform {

namespace {

// A device attached or removed shows as one of these on its usb or pci node;
// "change" (a battery's charge, a link going up) never means a new device.
bool MeansAttachedOrRemoved(const char* action)
{
    if (action == nullptr)
        return false;
    for (const char* wanted : {"add", "remove", "bind", "unbind"}) {
        if (std::strcmp(action, wanted) == 0)
            return true;
    }
    return false;
}

} // namespace

struct TDeviceNotices::TImpl {
    explicit TImpl(std::function<void()> change) : onChange(std::move(change)) {}
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;

    std::function<void()> onChange;
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    QSocketNotifier* notifier = nullptr;
    QTimer quiet;

    ~TImpl()
    {
        delete notifier;
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }

    // The monitor's socket does not block: take every event that is waiting.
    // Each wanted one starts the quiet time again.
    void Drain()
    {
        while (udev_device* device = udev_monitor_receive_device(monitor)) {
            if (MeansAttachedOrRemoved(udev_device_get_action(device)))
                quiet.start();
            udev_device_unref(device);
        }
    }
};

TDeviceNotices::TDeviceNotices(std::function<void()> onChange) : m_impl(new TImpl(std::move(onChange)))
{
    m_impl->quiet.setSingleShot(true);
    m_impl->quiet.setInterval(kDeviceQuietTimeMs);
    connect(&m_impl->quiet, &QTimer::timeout, this, [this] { m_impl->onChange(); });

    // Without udev (a container, a build machine) there are no notices at all:
    // the wizard's list is still rebuilt by F5 and the Refresh button, and
    // zentuflash's wait still lists once a second.
    m_impl->context = udev_new();
    if (!m_impl->context)
        return;
    m_impl->monitor = udev_monitor_new_from_netlink(m_impl->context, "udev");
    if (!m_impl->monitor)
        return;
    // The socket filter drops every other subsystem before it wakes the program.
    if (udev_monitor_filter_add_match_subsystem_devtype(m_impl->monitor, "usb", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(m_impl->monitor, "pci", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_impl->monitor) < 0)
        return;
    const int fd = udev_monitor_get_fd(m_impl->monitor);
    if (fd < 0)
        return;
    m_impl->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(m_impl->notifier, &QSocketNotifier::activated, this, [this] { m_impl->Drain(); });
}

TDeviceNotices::~TDeviceNotices()
{
    delete m_impl;
}

bool TDeviceNotices::IsActive() const
{
    return m_impl->notifier != nullptr;
}

} // namespace platform
