#include "platform/instance_lock.h"

#include <windows.h>

namespace platform {

// A named mutex in the session's namespace: the system drops it with the last
// handle, so a wizard that crashed leaves nothing behind.
struct TInstanceLock::TImpl {
    HANDLE mutex = nullptr;
    bool held = false;

    ~TImpl()
    {
        if (mutex != nullptr)
            CloseHandle(mutex);
    }
};

TInstanceLock::TInstanceLock() : m_impl(new TImpl)
{
    m_impl->mutex = CreateMutexW(nullptr, FALSE, L"Local\\zentuflash_gui-one-wizard");
    // Without the mutex (no rights in the namespace) the wizard runs rather than not at all.
    m_impl->held = m_impl->mutex == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
}

TInstanceLock::~TInstanceLock() = default;

bool TInstanceLock::IsHeld() const
{
    return m_impl->held;
}

} // namespace platform
