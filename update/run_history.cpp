/*
 * Turns the results of update runs into lines of JSON, appends them to the history file and reads
 * them back for display. HistoryLine builds a line and AppendHistory writes it; ReadHistory parses
 * the lines, folds a device's restart and outcome lines into its first one, and gives the list
 * that HistoryText, HistoryJson and LastOutcomes take. Writing and reading share the key
 * constants, so a changed spelling would leave older files misread.
 */
#include "update/run_history.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace update {

namespace {

struct TResultName {
    TDeviceResult result;
    const char* key;
    const char* words;
};

constexpr TResultName kResultNames[] = {
    {TDeviceResult::Programmed, "programmed", "programmed"},
    {TDeviceResult::Failed, "failed", "failed"},
    {TDeviceResult::NotProgrammedAfterFailure, "not-programmed", "not programmed after an earlier failure"},
    {TDeviceResult::NoFittingPackage, "no-package", "no fitting package"},
    {TDeviceResult::NoLibrary, "no-library", "not programmed: its driver belongs to neither flashing library"},
    // One key for both ways a run can stop; the history's text tells them by the first.
    {TDeviceResult::NotStarted, "stopped", "not started: the run was stopped"},
    {TDeviceResult::Stopped, "stopped", "not programmed: an error stopped the run"},
};

const QString kRestartResult = QStringLiteral("restart_result");
const QString kOutcome = QStringLiteral("outcome");
const QString kFirmwareAfter = QStringLiteral("firmware_after");
// Never in the file: ReadHistory sets it from the outcome line's own time, which would otherwise
// be lost in the merge.
const QString kOutcomeTime = QStringLiteral("outcome_time");
const QString kAfterPowerCycle = QStringLiteral("after_power_cycle");

// The outcome in words, for the history's text form.
QString OutcomeWords(const QJsonObject& entry)
{
    const QString firmware = entry.value(kFirmwareAfter).toString();
    const bool afterPowerCycle = entry.value(kAfterPowerCycle).toBool();
    const QString after = afterPowerCycle ? QStringLiteral(" after power cycle") : QString();
    switch (OutcomeOfKey(entry.value(kOutcome).toString()).value_or(TConfirmOutcome::NotBack)) {
    // Both texts go in with one arg call, so a percent sign in the firmware text is not taken for
    // a place marker.
    case TConfirmOutcome::Confirmed: return QStringLiteral("confirmed%1: runs %2").arg(after, firmware);
    case TConfirmOutcome::NotTaken: return QStringLiteral("not taken%1: still runs %2").arg(after, firmware);
    case TConfirmOutcome::PendingPowerCycle: return QStringLiteral("pending power cycle");
    case TConfirmOutcome::NotBack: break;
    }
    return QStringLiteral("not back after its restart");
}

// A new TDeviceResult needs its row in the table: a value without one gets the first row and would
// be reported as programmed.
const TResultName& NameOf(TDeviceResult result)
{
    for (const TResultName& name : kResultNames) {
        if (name.result == result)
            return name;
    }
    return kResultNames[0];
}

QString WordsOfKey(const QString& key)
{
    for (const TResultName& name : kResultNames) {
        if (key == QLatin1String(name.key))
            return QString::fromLatin1(name.words);
    }
    return key; // a result this version does not know is shown as written
}

// Closes a partial last line left by a program that stopped mid-write.
bool EndsWithLineFeed(QFile& file)
{
    // An empty file has no line to close. A failed seek or read gives false, and the spare line
    // feed that follows does no harm, as ReadHistory skips blank lines.
    if (file.size() == 0)
        return true;
    char last = 0;
    return file.seek(file.size() - 1) && file.read(&last, 1) == 1 && last == '\n';
}

// The serial number as JSON: a number, as in zentuflash's other output; a
// text that is not one (no device gives it) is kept as it is.
QJsonValue SerialValue(const QString& serial)
{
    bool isNumber = false;
    // Read in base 10, so "0012" becomes 12, while "A12" and an empty text stay texts.
    const qlonglong number = serial.toLongLong(&isNumber);
    return isNumber ? QJsonValue(number) : QJsonValue(serial);
}

// A serial as a line holds it: a number, or a text from a history written
// before serials were numbers.
std::optional<qlonglong> SerialOf(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toInteger();
    bool isNumber = false;
    const qlonglong number = value.toString().toLongLong(&isNumber);
    return isNumber ? std::optional(number) : std::nullopt;
}

} // namespace

QString ResultKey(TDeviceResult result)
{
    return QString::fromLatin1(NameOf(result).key);
}

QString ResultWords(TDeviceResult result)
{
    return QString::fromLatin1(NameOf(result).words);
}

QByteArray HistoryLine(const THistoryEntry& entry)
{
    // return_code is there on every line, null when no call was made. restart_result and outcome
    // are left out when unset, because ReadHistory tells the kinds of line apart by them.
    QJsonObject object{{QStringLiteral("time"), entry.time},
                       {QStringLiteral("serial"), SerialValue(entry.serial)},
                       {QStringLiteral("device"), entry.device},
                       {QStringLiteral("firmware_before"), entry.firmwareBefore},
                       {QStringLiteral("package_version"), entry.packageVersion},
                       {QStringLiteral("result"), ResultKey(entry.result)},
                       {QStringLiteral("return_code"), entry.returnCode ? QJsonValue(*entry.returnCode) : QJsonValue()},
                       {QStringLiteral("record"), entry.record}};
    if (entry.restartResult)
        object.insert(kRestartResult, *entry.restartResult);
    if (entry.outcome) {
        object.insert(kOutcome, OutcomeKey(*entry.outcome));
        object.insert(kFirmwareAfter, entry.firmwareAfter.isEmpty() ? QJsonValue() : QJsonValue(entry.firmwareAfter));
        if (entry.afterPowerCycle)
            object.insert(kAfterPowerCycle, true);
    }
    // Compact JSON has no raw line feed, since one inside a text is escaped. The feed added here
    // is therefore the only one, and ReadHistory can split on it.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool AppendHistory(const QString& folder, const THistoryEntry& entry, QString& reason)
{
    QFile file(QDir(folder).filePath(kHistoryFile));
    // ReadWrite, because the last byte is read before the line is written. A missing file is
    // created, a missing folder is not. Unbuffered passes the line to the system within the write
    // call, so the size check below sees a full disk.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        reason = QDir::toNativeSeparators(file.fileName()) + QStringLiteral(": ") + file.errorString();
        return false;
    }
    QByteArray line = HistoryLine(entry);
    // The closing feed goes out in the same write as the new line, so no moment exists in which
    // the old line is closed and the new one missing.
    if (!EndsWithLineFeed(file))
        line.prepend('\n');
    if (file.write(line) != line.size()) {
        reason = QDir::toNativeSeparators(file.fileName()) + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

QList<QJsonObject> ReadHistory(const QString& path, const std::optional<QString>& serial, QString* reason)
{
    QList<QJsonObject> entries;
    QFile file(path);
    // A missing file leaves reason untouched, which tells it apart from one that cannot be opened.
    if (!file.exists())
        return entries;
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason != nullptr)
            *reason = file.errorString();
        return entries;
    }
    std::optional<qlonglong> wanted;
    if (serial) {
        wanted = SerialOf(*serial);
        if (!wanted)
            return entries;
    }
    const QByteArray text = file.readAll();
    // A device's second line of a run goes into its first: the earliest line of
    // the same record and serial that has no restart result yet.
    const auto key = [](const QJsonObject& object, const std::optional<qlonglong>& serial) {
        return object.value(QStringLiteral("record")).toString() + QLatin1Char('|') +
               (serial ? QString::number(*serial) : object.value(QStringLiteral("serial")).toString());
    };
    // Both maps hold positions in entries. Say a device has a first line, a restart line and an
    // outcome line: the first becomes entry 0 and waits, the restart goes into entry 0 and takes
    // it off the waiting list, the outcome finds 0 in latest, and one entry is left.
    QHash<QString, QList<qsizetype>> awaitingRestart; // by key, in file order
    QHash<QString, qsizetype> latest;                 // by key: the newest first line
    qsizetype start = 0;
    for (qsizetype end = text.indexOf('\n'); end >= 0; start = end + 1, end = text.indexOf('\n', start)) {
        QJsonParseError error{};
        const QJsonDocument line = QJsonDocument::fromJson(text.sliced(start, end - start), &error);
        if (error.error != QJsonParseError::NoError || !line.isObject())
            continue;
        QJsonObject object = line.object();
        const std::optional<qlonglong> lineSerial = SerialOf(object.value(QStringLiteral("serial")));
        if (wanted && lineSerial != wanted)
            continue;
        // Turns a serial held as text into a number; LastOutcomes would otherwise pass over the
        // entry.
        if (lineSerial)
            object.insert(QStringLiteral("serial"), *lineSerial);
        const QString lineKey = key(object, lineSerial);
        if (object.contains(kOutcome)) {
            object.insert(kOutcomeTime, object.value(QStringLiteral("time")));
            const auto first = latest.constFind(lineKey);
            // Without an earlier line to join, the outcome line goes on below and becomes an entry
            // of its own.
            if (first != latest.cend()) {
                QJsonObject& merged = entries[*first];
                for (const QString& field : {kOutcome, kFirmwareAfter, kOutcomeTime})
                    merged.insert(field, object.value(field));
                // Set even when false, so that a later outcome also replaces a true left by an
                // earlier one.
                merged.insert(kAfterPowerCycle, object.value(kAfterPowerCycle).toBool());
                continue;
            }
        }
        const QJsonValue restart = object.value(kRestartResult);
        QList<qsizetype>& waiting = awaitingRestart[lineKey];
        if (restart.isDouble() && !waiting.isEmpty()) {
            entries[waiting.takeFirst()].insert(kRestartResult, restart);
            continue;
        }
        // The size before the append is the position this entry is about to get, here and for
        // latest below.
        if (!restart.isDouble())
            waiting.append(entries.size());
        latest.insert(lineKey, entries.size());
        entries.append(object);
    }
    // Reversed only now, because the positions in both maps count in file order.
    std::reverse(entries.begin(), entries.end());
    return entries;
}

QStringList HistoryText(const QList<QJsonObject>& entries)
{
    QStringList lines;
    for (const QJsonObject& entry : entries) {
        const auto text = [&entry](const char* key) { return entry.value(QLatin1String(key)).toString(); };
        QString result = WordsOfKey(text("result"));
        const QJsonValue code = entry.value(QStringLiteral("return_code"));
        // A code of 0 or null adds nothing. Return code 5 and restart result 3 give "failed
        // (return code 5); restart failed (result 3)".
        if (code.isDouble() && code.toInt() != 0)
            result += QStringLiteral(" (return code %1)").arg(code.toInt());
        const QJsonValue restart = entry.value(kRestartResult);
        if (restart.isDouble() && restart.toInt() != 0)
            result += QStringLiteral("; restart failed (result %1)").arg(restart.toInt());
        if (entry.contains(kOutcome))
            result += QStringLiteral("; ") + OutcomeWords(entry);
        const QString package = text("package_version").isEmpty() ? QStringLiteral("?") : text("package_version");
        const QJsonValue serial = entry.value(QStringLiteral("serial"));
        lines << QStringLiteral("%1  serial %2  %3  %4 -> %5  %6  [%7]")
                     .arg(text("time"), serial.isDouble() ? QString::number(serial.toInteger()) : serial.toString(),
                          text("device"), text("firmware_before"), package, result, text("record"));
    }
    return lines;
}

// The first entry met for a serial wins, so the list has to come newest first. Newest goes by
// where the entry's first line stands in the file, not by outcome_time. Entries whose serial is
// not a number are left out.
QHash<qlonglong, QJsonObject> LastOutcomes(const QList<QJsonObject>& entries)
{
    QHash<qlonglong, QJsonObject> last;
    for (const QJsonObject& entry : entries) {
        const QJsonValue serial = entry.value(QStringLiteral("serial"));
        if (!entry.contains(kOutcome) || !serial.isDouble() || last.contains(serial.toInteger()))
            continue;
        last.insert(serial.toInteger(), entry);
    }
    return last;
}

QByteArray HistoryJson(const QList<QJsonObject>& entries)
{
    QJsonArray array;
    for (const QJsonObject& entry : entries)
        array.append(entry);
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace update
