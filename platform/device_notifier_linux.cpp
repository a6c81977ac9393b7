#include "platform/device_notifier.h"

#include "platform/device_notices.h"

namespace platform {

// udev's notices are the machine's, not the window's: the window-less monitor.
struct TDeviceNotifier::TImpl {
    explicit TImpl(std::function<void()> onChange) : notices(std::move(onChange)) {}
    TDeviceNotices notices;
};

TDeviceNotifier::TDeviceNotifier(QWidget*, std::function<void()> onChange) : m_impl(new TImpl(std::move(onChange))) {}

TDeviceNotifier::~TDeviceNotifier()
{
    delete m_impl;
}

bool TDeviceNotifier::IsActive() const
{
    return m_impl->notices.IsActive();
}

} // namespace platform
