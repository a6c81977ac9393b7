#include "platform/auto_event.h"

#include <windows.h>

namespace platform {

namespace {
void CALLBACK WakeOnly(ULONG_PTR) {}
} // namespace

struct TAutoEvent::TImpl {
    HANDLE event = nullptr;
    HANDLE waiter = nullptr; // the thread that waits, duplicated for QueueUserAPC
};

TAutoEvent::TAutoEvent() : m_impl(std::make_unique<TImpl>())
{
    m_impl->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

TAutoEvent::~TAutoEvent()
{
    if (m_impl->event != nullptr)
        CloseHandle(m_impl->event);
    if (m_impl->waiter != nullptr)
        CloseHandle(m_impl->waiter);
}

bool TAutoEvent::IsValid() const
{
    return m_impl->event != nullptr;
}

bool TAutoEvent::Signal()
{
    return SetEvent(m_impl->event) != 0;
}

void TAutoEvent::Interrupt()
{
    // An alertable wait ends with WAIT_IO_COMPLETION once an APC is queued to it.
    if (m_impl->waiter != nullptr)
        QueueUserAPC(WakeOnly, m_impl->waiter, 0);
}

WaitResult TAutoEvent::Wait(std::chrono::milliseconds timeout)
{
    if (m_impl->waiter == nullptr)
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &m_impl->waiter, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    const DWORD limit = timeout.count() < 0 ? INFINITE : static_cast<DWORD>(timeout.count());
    switch (WaitForSingleObjectEx(m_impl->event, limit, TRUE)) {
    case WAIT_OBJECT_0: return WaitResult::Signalled;
    case WAIT_TIMEOUT: return WaitResult::TimedOut;
    case WAIT_IO_COMPLETION: return WaitResult::Interrupted;
    default: return WaitResult::Failed;
    }
}

} // namespace platform
