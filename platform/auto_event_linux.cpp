#include "platform/auto_event.h"

#include <condition_variable>
#include <mutex>

namespace platform {

struct TAutoEvent::TImpl {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
    bool interrupted = false;
};

TAutoEvent::TAutoEvent() : m_impl(std::make_unique<TImpl>()) {}

TAutoEvent::~TAutoEvent()
{
    // A waiter that has just been woken may still be on its way out of the
    // lock; the event goes only after it has left.
    std::lock_guard lock(m_impl->mutex);
}

bool TAutoEvent::IsValid() const
{
    return m_impl != nullptr;
}

// Both notify under the lock: a waiter may free the event as soon as its wait
// returns, which it cannot do before the lock is released here.
bool TAutoEvent::Signal()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->signalled = true;
    m_impl->changed.notify_one();
    return true;
}

void TAutoEvent::Interrupt()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->interrupted = true;
    m_impl->changed.notify_all();
}

WaitResult TAutoEvent::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_impl->mutex);
    const auto ready = [this] { return m_impl->signalled || m_impl->interrupted; };
    if (timeout < std::chrono::milliseconds::zero())
        m_impl->changed.wait(lock, ready);
    else if (!m_impl->changed.wait_for(lock, timeout, ready))
        return WaitResult::TimedOut;
    if (m_impl->signalled) {
        m_impl->signalled = false;
        return WaitResult::Signalled;
    }
    m_impl->interrupted = false;
    return WaitResult::Interrupted;
}

} // namespace platform
