#pragma once
// A program without a window asked to stop by its user or the system: Ctrl+C,
// SIGTERM and a closed terminal (SIGHUP) on Linux; Ctrl+C, Ctrl+Break and a
// closed console window on Windows. None of them ends the process while this
// object lives: a device cut off in the middle of its programming may not
// start again, so the program finishes what it is doing and stops there.

#include <functional>
#include <memory>

namespace platform {

class TStopRequests {
public:
    // firstRequest runs once, on the thread of the application object, from
    // its event loop (the update run's wait serves it), at the first request.
    // Needs the application object; one object at a time.
    explicit TStopRequests(std::function<void()> firstRequest);
    // Gives the requests back to the system's defaults.
    ~TStopRequests();
    TStopRequests(const TStopRequests&) = delete;
    TStopRequests& operator=(const TStopRequests&) = delete;

    // True once a request has come, even before firstRequest has run. Any thread.
    bool Requested() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace platform
