#include "platform/device_notifier.h"

namespace platform {

// Placeholder until the udev monitor lands.
struct TDeviceNotifier::TImpl {
    std::function<void()> onChange;
};

TDeviceNotifier::TDeviceNotifier(QWidget*, std::function<void()> onChange) : m_impl(new TImpl{std::move(onChange)}) {}

TDeviceNotifier::~TDeviceNotifier()
{
    delete m_impl;
}

bool TDeviceNotifier::IsActive() const
{
    return false;
}

} // namespace platform
