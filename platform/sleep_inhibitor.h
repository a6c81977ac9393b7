#pragma once
// Keeps the machine from sleeping, idling into suspend or shutting down while
// it lives: a device cut off in the middle of its programming may not start
// again.

#include <memory>

class QString;
class QWidget;

namespace platform {

// Linux: a logind "block" inhibitor for sleep, idle and shutdown, taken on
// the system bus. Windows: the system kept awake and a shutdown block reason
// on the window, shutdown refused while held. Where the service is missing
// (no logind, no system bus) nothing is held and nothing is reported.
class TSleepInhibitor {
public:
    // who: the program's name; why: what the user is told.
    TSleepInhibitor(QWidget* window, const QString& who, const QString& why);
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
