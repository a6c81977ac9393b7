#include "platform/auto_event.h"

#include <windows.h>

namespace platform {

// A second auto-reset event carries Interrupt(): it can be set from any thread
// at any time, also before the waiter has started to wait, and it never
// consumes the real signal.
struct TAutoEvent::TImpl {
    HANDLE event = nullptr;
    HANDLE interrupt = nullptr;
};

TAutoEvent::TAutoEvent() : m_impl(std::make_unique<TImpl>())
{
    m_impl->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_impl->interrupt = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

TAutoEvent::~TAutoEvent()
{
    if (m_impl->event != nullptr)
        CloseHandle(m_impl->event);
    if (m_impl->interrupt != nullptr)
        CloseHandle(m_impl->interrupt);
}

bool TAutoEvent::IsValid() const
{
    return m_impl->event != nullptr && m_impl->interrupt != nullptr;
}

bool TAutoEvent::Signal()
{
    return m_impl->event != nullptr && SetEvent(m_impl->event) != 0;
}

void TAutoEvent::Interrupt()
{
    if (m_impl->interrupt != nullptr)
        SetEvent(m_impl->interrupt);
}

WaitResult TAutoEvent::Wait(std::chrono::milliseconds timeout)
{
    if (!IsValid())
        return WaitResult::Failed;
    // The real event comes first: when both are set, the signal wins and the
    // interrupt stays for the next wait.
    const HANDLE handles[2] = {m_impl->event, m_impl->interrupt};
    const DWORD limit = timeout.count() < 0 ? INFINITE : static_cast<DWORD>(timeout.count());
    switch (WaitForMultipleObjects(2, handles, FALSE, limit)) {
    case WAIT_OBJECT_0: return WaitResult::Signalled;
    case WAIT_OBJECT_0 + 1: return WaitResult::Interrupted;
    case WAIT_TIMEOUT: return WaitResult::TimedOut;
    default: return WaitResult::Failed;
    }
}

} // namespace platform
