#pragma once
// The check after the restart: did each programmed device come back, and does
// it now run the version of the package it was programmed from? Plain
// judgement of listings; the waiting is update/confirm_wait.h, the wizard
// feeds its own list rebuilds in.

#include "devices/device_listing.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <optional>

namespace update {

// Real USB interfaces are listed again within a few seconds of their restart;
// 30 s leaves room for a slow hub or a busy machine and still ends a script's
// wait for a device that will not come back in reasonable time.
inline constexpr int kConfirmTimeoutMs = 30000;
// How often the wait lists the devices again: each listing costs CAN library calls.
inline constexpr int kConfirmPollMs = 1000;

enum class TConfirmOutcome {
    Confirmed,         // back, and it reports the package's version
    NotTaken,          // back, and it reports another version
    NotBack,           // not listed again within the deadline
    PendingPowerCycle, // programmed from "pcie": the new firmware runs after a power cycle
};

// "confirmed", "not-taken", "not-back", "pending-power-cycle".
QString OutcomeKey(TConfirmOutcome outcome);
std::optional<TConfirmOutcome> OutcomeOfKey(const QString& key);

// A device whose programming call returned 0.
struct TConfirmTarget {
    int row = -1; // in the run's rows
    QString serial;
    QString device;
    QString packageVersion; // what it was programmed to
    QString firmwareBefore;
    bool powerCycle = false; // programmed from "pcie"
};

struct TConfirmDecision {
    TConfirmTarget target;
    TConfirmOutcome outcome = TConfirmOutcome::NotBack;
    QString firmware; // what it reported when it came back; empty when it did not
};

// The outcome from one listing: nothing while no row has the target's serial
// (compared as numbers). The versions are compared as --all compares them,
// part by part as numbers.
std::optional<TConfirmDecision> JudgeListing(const TConfirmTarget& target,
                                             const QList<devices::TListedDevice>& listing);

// The targets of one check, from the restarts on: each listing decides those
// it shows, the deadline those never shown. A "pcie" target is decided at once.
class TConfirmWatch {
public:
    TConfirmWatch(const QList<TConfirmTarget>& targets, int timeoutMs = kConfirmTimeoutMs);

    // The decisions of this listing, in target order; each target is decided once.
    QList<TConfirmDecision> Seen(const QList<devices::TListedDevice>& listing);
    // The "pcie" targets, decided at the start; given once.
    QList<TConfirmDecision> TakeImmediate();
    // The deadline has passed (or the caller ends the check): every open target is not back.
    QList<TConfirmDecision> Expire();

    int OpenCount() const { return int(m_open.size()); }
    bool Done() const { return m_open.isEmpty(); }
    // Until the deadline; 0 once it has passed.
    qint64 RemainingMs() const;
    QList<TConfirmTarget> Open() const { return m_open; }

private:
    QList<TConfirmTarget> m_open;
    QList<TConfirmDecision> m_immediate;
    QElapsedTimer m_clock;
    int m_timeoutMs;
};

} // namespace update
