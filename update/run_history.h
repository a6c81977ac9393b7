#pragma once
// The history of update runs: history.jsonl in the run records' folder, one
// JSON object per device per run, appended and never rewritten. The serial is
// a JSON number, as in zentuflash's other output. Each line is
// written whole with its line feed in one write, so a program that stops
// mid-write leaves at most one partial last line, which readers skip.
// A device's line is written as soon as its programming steps are over, so a
// program that is killed later keeps it; what the run learns of the device
// afterwards (its restart, then the check of what it runs after the restart)
// comes as further lines of the same device and record, which readers merge
// into the first. A device programmed from "pcie" keeps the outcome
// "pending-power-cycle" until a later listing resolves it with one more line
// (update/confirm_history.h).

#include "update/confirm_outcome.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace update {

inline const QString kHistoryFile = QStringLiteral("history.jsonl");

// What became of one selected device in a run.
enum class TDeviceResult {
    Programmed,                // its programming call returned 0
    Failed,                    // its programming call returned something else
    NotProgrammedAfterFailure, // an earlier device had failed, so it was left alone
    NoFittingPackage,          // no package fitted it
    NoLibrary,                 // its driver belongs to neither flashing library
    Stopped,                   // an error ended the run before it was programmed
    NotStarted,                // a stop request ended the run before it was started
};

// The result as the history file spells it ("programmed", "failed", ...).
QString ResultKey(TDeviceResult result);
// The result in words, for the record and the history's text form.
QString ResultWords(TDeviceResult result);

struct THistoryEntry {
    QString time; // when the result was known, UTC, "2026-12-16T14:03:40Z"
    QString serial;
    QString device;
    QString firmwareBefore;
    QString packageVersion;
    TDeviceResult result = TDeviceResult::Programmed;
    std::optional<int> returnCode;    // the programming call's, when it was made
    QString record;                   // the run record's file name
    std::optional<int> restartResult; // the restart call's; set on the device's second line only
    // The check after the restart; set on an outcome line only.
    std::optional<TConfirmOutcome> outcome;
    QString firmwareAfter;        // what the device reported; empty when it did not come back
    bool afterPowerCycle = false; // a pending power cycle resolved by a later listing
};

// The entry as one line of the file, with its line feed.
QByteArray HistoryLine(const THistoryEntry& entry);

// Appends the entry to folder's history in one write. A partial last line
// that a stopped program left is first closed, so it cannot spoil this one.
// False with a reason when the line could not be written whole.
bool AppendHistory(const QString& folder, const THistoryEntry& entry, QString& reason);

// The entries of a history file, newest first; only those of serial when it is
// given (compared as numbers). Lines without their line feed (one being
// written, or cut off) and lines that are not a JSON object are skipped. A
// serial is a number in the entries given, also from lines that hold it as a
// text, as histories written before did. A device's second line of a run adds
// its "restart_result" to the first; an outcome line adds "outcome",
// "firmware_after", "outcome_time" and "after_power_cycle", a later one
// replacing an earlier (a pending power cycle resolved). A missing file is an empty history; an
// unreadable one gives an empty list and the reason (without the path).
QList<QJsonObject> ReadHistory(const QString& path, const std::optional<QString>& serial, QString* reason = nullptr);

// One line of text per entry, for people: time, serial, device, versions,
// result (and a restart that failed) and the record's name.
QStringList HistoryText(const QList<QJsonObject>& entries);
// For each serial, its newest entry that carries an outcome (entries as
// ReadHistory gives them, newest first).
QHash<qlonglong, QJsonObject> LastOutcomes(const QList<QJsonObject>& entries);

// The entries as one JSON array, indented.
QByteArray HistoryJson(const QList<QJsonObject>& entries);

} // namespace update
