#pragma once
// Keeps the machine from sleeping, idling into suspend or shutting down while
// it lives: a device cut off in the middle of its programming may not start
// again.

#include <QtGlobal>

#include <functional>
#include <memory>

class QString;

namespace platform {

// Linux: a logind "block" inhibitor for sleep, idle and shutdown, taken on
// the system bus. The constructor waits for logind's answer for a few seconds
// at most, the window live meanwhile and the user's input held back; a bus or
// logind that has not answered by then leaves nothing held, and the notice
// says so, as it does when logind refuses (AccessDenied) or gives no
// inhibitor. Windows: the system kept awake and a shutdown block reason on
// the window, shutdown refused while held. Where the service is missing (no
// logind, no system bus) nothing is held and nothing is reported.
class TSleepInhibitor {
public:
    // A line for the run's log, on the GUI thread: something the user should
    // know about the machine's sleep while devices are programmed.
    using TNotice = std::function<void(const QString& line)>;

    // window: the native handle of the window that shows the shutdown reason,
    // or 0 (a program without a window); who: the program's name; why: what
    // the user is told.
    TSleepInhibitor(quintptr window, const QString& who, const QString& why, const TNotice& notice = {});
    ~TSleepInhibitor();
    TSleepInhibitor(const TSleepInhibitor&) = delete;
    TSleepInhibitor& operator=(const TSleepInhibitor&) = delete;

    // Lets go early; the destructor then does nothing.
    void Release();
    // True while the system has granted the inhibitor.
    bool IsHeld() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace platform
