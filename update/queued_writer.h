#pragma once
// Writing on a thread of its own: whoever hands a piece over (the GUI
// thread inside a progress hand-over, with a device's programming call
// waiting on it) never waits for a console, a pipe or a disk. The pieces are
// written one at a time in the order they were handed over; a slow or stuck
// reader only makes the queue longer.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace update {

class TQueuedWriter {
public:
    TQueuedWriter();
    // Writes what is still queued, then ends the thread.
    ~TQueuedWriter();
    TQueuedWriter(const TQueuedWriter&) = delete;
    TQueuedWriter& operator=(const TQueuedWriter&) = delete;

    // Queues a piece of work that writes; it runs on the writer's thread, after
    // every piece queued before it. Any thread.
    void Post(std::function<void()> write);
    // Returns once everything queued so far has been written. On the
    // application's thread it serves events meanwhile (the window stays live,
    // a hand-over is served); elsewhere it just waits.
    void Drain();

private:
    void Run();
    bool Idle() const; // m_mutex held

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;    // a piece is being written
    bool m_ending = false;  // the destructor waits for the thread
    bool m_drainer = false; // the application's thread waits in Drain
    std::thread m_thread;   // last: starts once the rest is set up
};

} // namespace update
