#pragma once
// The wait of a front-end that checks its devices itself (zentuflash): lists
// the devices about once a second, and at once after a device notice, until
// each programmed device has been listed again, the deadline has passed or
// the user asked to stop.

#include "devlibs/device_libs.h"
#include "update/confirm_outcome.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace update {

struct TConfirmWaitHooks {
    // Each second while devices are awaited: how many, and the whole seconds left.
    std::function<void(int waiting, int secondsLeft)> waiting;
    // A decision as soon as it is made.
    std::function<void(const TConfirmDecision& decision)> decided;
    // Looked at about ten times a second; true ends the wait.
    std::function<bool()> stopRequested;
};

class TConfirmWait : public QObject {
    Q_OBJECT
public:
    TConfirmWait(const TDeviceLibs& libs, QString workingDir, TConfirmWatch& watch, TConfirmWaitHooks hooks,
                 int pollMs = kConfirmPollMs);

    // Runs the wait on the calling thread's event loop (the application's).
    // Gives every decision made, "pcie" ones first; a stop request leaves the
    // devices not yet listed undecided (watch.Open() has them).
    QList<TConfirmDecision> Run();

    // A device notice: list at once rather than at the next poll. Run()
    // follows the system's notices itself (platform::TDeviceNotices).
    void Wake();
    // How many listings the wait made.
    int Listings() const { return m_listings; }

private:
    void ListNow();

    const TDeviceLibs& m_libs;
    QString m_workingDir;
    TConfirmWatch& m_watch;
    TConfirmWaitHooks m_hooks;
    int m_pollMs;
    int m_listings = 0;
    QList<TConfirmDecision> m_decided;
    std::function<void()> m_wake;
};

} // namespace update
