#pragma once
// An auto-reset event: Signal() lets one Wait() through and is consumed by it.

#include <chrono>
#include <cstdint>
#include <memory>

namespace platform {

enum class WaitResult {
    Signalled,
    TimedOut,
    Interrupted, // Interrupt() woke the waiter before the event was signalled
    Failed,
};

class TAutoEvent {
public:
    static constexpr std::chrono::milliseconds Infinite{-1};

    TAutoEvent();
    ~TAutoEvent();
    TAutoEvent(const TAutoEvent&) = delete;
    TAutoEvent& operator=(const TAutoEvent&) = delete;

    // False when the operating system could not create the event.
    bool IsValid() const;
    bool Signal();
    WaitResult Wait(std::chrono::milliseconds timeout);
    // Ends the current (or the next) Wait() early without signalling, so a
    // waiter can serve other work at once instead of when its time limit ends.
    void Interrupt();

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace platform
