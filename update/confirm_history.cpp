/*
 * Turns a decision about a restarted device into a readable phrase and a history entry, and writes
 * them out. A late decision goes to the run record first and then to the history, and a failure in
 * one does not stop the other. Pending power cycles are found by reading the history back, judging
 * each device against a listing and appending a further entry, so an older line is superseded
 * rather than edited. Nothing is kept in memory between calls.
 */
#include "update/confirm_history.h"

#include "update/record_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace update {

QString OutcomeText(const TConfirmDecision& decision)
{
    switch (decision.outcome) {
    case TConfirmOutcome::Confirmed: return QStringLiteral("confirmed (runs %1)").arg(decision.firmware);
    case TConfirmOutcome::NotTaken:
        return QStringLiteral("not taken (still runs %1, not %2)")
            .arg(decision.firmware, decision.target.packageVersion);
    case TConfirmOutcome::PendingPowerCycle: return QStringLiteral("pending power cycle");
    // Leaves for the return below the switch, which also gives a text to a value outside the
    // enumeration.
    case TConfirmOutcome::NotBack: break;
    }
    return QStringLiteral("not back after its restart");
}

THistoryEntry OutcomeEntry(const TConfirmDecision& decision, const QString& record)
{
    THistoryEntry entry;
    entry.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    entry.serial = decision.target.serial;
    entry.device = decision.target.device;
    entry.firmwareBefore = decision.target.firmwareBefore;
    entry.packageVersion = decision.target.packageVersion;
    entry.result = TDeviceResult::Programmed; // only a programmed device is checked
    entry.returnCode = 0;
    entry.record = record;
    entry.outcome = decision.outcome;
    // Empty for a device that no listing showed, such as one with a pending power cycle.
    entry.firmwareAfter = decision.firmware;
    return entry;
}

bool RecordLateOutcome(const QString& folder, const QString& recordPath, const TConfirmDecision& decision,
                       QString& reason)
{
    bool written = true;
    if (!recordPath.isEmpty()) {
        // After "Ended:": the record says so, for a reader who wonders why.
        QFile record(recordPath);
        const QString line = QStringLiteral("Checked after the run, %1: %2, serial %3: %4\n")
                                 .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate), decision.target.device,
                                      decision.target.serial, OutcomeText(decision));
        // Append keeps what the run wrote. The write is tried only once the open has succeeded,
        // and a negative count means it failed.
        if (!record.open(QIODevice::WriteOnly | QIODevice::Append) || record.write(LogFileBytes(line)) < 0) {
            reason = QDir::toNativeSeparators(recordPath) + QStringLiteral(": ") + record.errorString();
            written = false;
        }
    }
    QString historyReason;
    // Reached even when the record could not be written. An empty recordPath gives the entry an
    // empty file name.
    if (!MakeFolder(folder, historyReason) ||
        !AppendHistory(folder, OutcomeEntry(decision, QFileInfo(recordPath).fileName()), historyReason)) {
        // Replaces the record's failure text, so when both fail the caller gets the history's
        // reason.
        reason = historyReason;
        written = false;
    }
    return written;
}

QList<TConfirmDecision> ResolvePendingPowerCycles(const QString& folder, const QList<devices::TListedDevice>& listing,
                                                  const QDateTime& systemStart, QString* reason)
{
    QList<TConfirmDecision> resolved;
    const QString pending = OutcomeKey(TConfirmOutcome::PendingPowerCycle);
    const QHash<qlonglong, QJsonObject> last =
        LastOutcomes(ReadHistory(QDir(folder).filePath(kHistoryFile), std::nullopt, reason));
    // A hash has no fixed order, so neither the new history lines nor the returned decisions have
    // one.
    for (const QJsonObject& entry : last) {
        if (entry.value(QStringLiteral("outcome")).toString() != pending)
            continue;
        TConfirmTarget target;
        // The history holds the serial as a number, while a target carries it as text.
        target.serial = QString::number(entry.value(QStringLiteral("serial")).toInteger());
        target.device = entry.value(QStringLiteral("device")).toString();
        target.packageVersion = entry.value(QStringLiteral("package_version")).toString();
        target.firmwareBefore = entry.value(QStringLiteral("firmware_before")).toString();
        std::optional<TConfirmDecision> decision = JudgeListing(target, listing);
        if (!decision)
            continue; // not attached: it stays pending
        const QDateTime recorded =
            QDateTime::fromString(entry.value(QStringLiteral("outcome_time")).toString(), Qt::ISODate);
        // With an outcome recorded at 10:00, a system start at 09:00 leaves a NotTaken device
        // pending and one at 10:05 settles it. An unknown time counts as no power cycle. A
        // Confirmed decision does not depend on this.
        const bool powerCycled = systemStart.isValid() && recorded.isValid() && systemStart > recorded;
        if (decision->outcome == TConfirmOutcome::NotTaken && !powerCycled)
            continue; // still before its power cycle
        THistoryEntry line = OutcomeEntry(*decision, entry.value(QStringLiteral("record")).toString());
        line.afterPowerCycle = true;
        QString writeReason;
        // A failed append still returns the decision, but the pending entry then stays the newest
        // one, so a later call can resolve the device again.
        if (!AppendHistory(folder, line, writeReason) && reason != nullptr)
            *reason = writeReason;
        resolved.append(*decision);
    }
    return resolved;
}

} // namespace update
