#pragma once
// The check's outcomes in the run record and the history when they come after
// the run (the wizard's list rebuilds), and the pending power cycles that a
// later listing resolves.

#include "update/confirm_outcome.h"
#include "update/run_history.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace update {

// The outcome as the record's results and zentuflash's result lines say it:
// "confirmed (runs 3.12.415)", "not taken (still runs 3.10.200, not
// 3.12.415)", "not back after its restart", "pending power cycle".
QString OutcomeText(const TConfirmDecision& decision);

// The history's outcome line of a device; record: the run record's file name.
THistoryEntry OutcomeEntry(const TConfirmDecision& decision, const QString& record);

// An outcome known after the run: one line at the end of the run's record
// (when there is one) and the device's outcome line in folder's history.
// False with a reason when either could not be written.
bool RecordLateOutcome(const QString& folder, const QString& recordPath, const TConfirmDecision& decision,
                       QString& reason);

// The devices of folder's history whose newest outcome is a pending power
// cycle, looked at in a listing: one that reports its package's version is
// confirmed; one that reports another version is not taken, but only once the
// computer has been started after the outcome was recorded (systemStart),
// since before the power cycle it still runs what it ran. Each resolution gets
// its history line ("after_power_cycle"). Gives the resolutions.
QList<TConfirmDecision> ResolvePendingPowerCycles(const QString& folder, const QList<devices::TListedDevice>& listing,
                                                  const QDateTime& systemStart, QString* reason = nullptr);

} // namespace update
