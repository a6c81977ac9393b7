#pragma once
// A program asked to stop by its user or the system: Ctrl+C, SIGTERM and a
// closed terminal (SIGHUP) on Linux; Ctrl+C, Ctrl+Break and a closed console
// window on Windows. None of them ends the process while this object lives: a
// device cut off in the middle of its programming may not start again, so the
// program finishes what it is doing and stops there.

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

class TStopRequests {
public:
    // firstRequest runs once, on the thread of the application object, from
    // its event loop (the update run's wait serves it), at the first request.
    // A signal that the program was started with ignored (nohup's SIGHUP, a
    // shell's SIGINT for a job in the background) stays ignored.
    // Needs the application object; one object at a time.
    explicit TStopRequests(std::function<void()> firstRequest);
    // Gives the requests back to what they were before.
    ~TStopRequests();
    TStopRequests(const TStopRequests&) = delete;
    TStopRequests& operator=(const TStopRequests&) = delete;

    // True once a request has come, even before firstRequest has run. Any thread.
    bool Requested() const;
    // Who asked first ("SIGTERM", "Ctrl+C", ...), and when (UTC); empty and
    // null before a request.
    QString Who() const;
    QDateTime When() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

// Keeps the stop requests (and the terminal's resizes) away from the calling
// thread, so that they reach the application's thread and never interrupt
// what this one waits for (a device library's own sleeps and reads). For the
// threads the program starts.
void KeepStopRequestsOffThisThread();

} // namespace platform
