/*
 * Keeps the text record of one update run, and its devices' history lines, while the run goes on.
 * The constructor puts a copying log sink in place, creates the file and writes the header; log
 * texts and device calls follow, and Finish adds the results. Texts and history lines go to
 * m_writer as queued tasks, and Finish drains the queue before it returns. The first failure, from
 * opening the file or from a task, sets a flag under m_failureMutex that stops further writing and
 * is shown once in the log.
 */
#include "update/run_record.h"

#include "devices/text_field.h"
#include "packages/firmware_folder.h"
#include "platform/working_dir.h"
#include "update/confirm_history.h"
#include "update/record_files.h"
#include "update/record_sink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#ifndef ZF_VERSION
#define ZF_VERSION ""
#endif

namespace update {

namespace {

std::mutex g_hookMutex;
std::function<void()> g_writeHook;

std::mutex g_originMutex;
std::optional<TRunOrigin> g_origin;

void RunWriteHook()
{
    // Copied under the lock and called after it is released, so a hook may itself call
    // SetRecordWriteHook without locking g_hookMutex twice.
    std::function<void()> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_writeHook;
    }
    if (hook)
        hook();
}

QString Now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// The folder as the Results list names it after "from"; None gives a null text.
QString FolderName(TPackageFit fit)
{
    switch (fit) {
    case TPackageFit::WorkingDir: return QStringLiteral("."); // as zentuflash list shows it
    case TPackageFit::Mzentu: return QStringLiteral("mzentu");
    case TPackageFit::Pcie: return QStringLiteral("pcie");
    case TPackageFit::Tarn: return QStringLiteral("tarn");
    case TPackageFit::TarnV2: return QStringLiteral("tarnv2");
    case TPackageFit::None: break;
    }
    return QString();
}

// A field of a row as the record shows it: a device's text can add no line.
QString Shown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("?") : devices::TextField(text);
}

QString RowLine(int number, const TRunRowData& data)
{
    // The number goes in first, then the five texts in a single arg call, so a percent sign in a
    // device's text cannot be taken for a place marker.
    return QStringLiteral("  %1. %2, serial %3, firmware %4, package %5 in %6")
        .arg(number)
        .arg(Shown(data.device), Shown(data.serial), Shown(data.firmware), Shown(data.packageVersion),
             Shown(packages::ShownFolderName(data.packageFolder)));
}

QString ResultText(TDeviceResult result, const QString& folder, std::optional<int32_t> rc)
{
    QString text = ResultWords(result);
    if (result == TDeviceResult::Programmed)
        text += QStringLiteral(" from ") + folder;
    // Shown for a failure only: a code of 5 gives "failed, return code 5".
    if (result == TDeviceResult::Failed && rc)
        text += QStringLiteral(", return code %1").arg(*rc);
    return text;
}

} // namespace

// The hook is called in the writer's task before each piece of record text is written, not before
// history lines. An empty function takes it away again.
void SetRecordWriteHook(std::function<void()> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_writeHook = std::move(hook);
}

// WriteHeader reads the origin once, while a TRunRecord is constructed, so it has to be set before
// that. Without it the header has no Command and Library lines.
void SetRunOrigin(const TRunOrigin& origin)
{
    std::lock_guard lock(g_originMutex);
    g_origin = origin;
}

bool AppendToRecord(const QString& path, const QString& line, QString& reason)
{
    QFile file(path);
    // The flush is part of the check: the file is buffered here, and a full disk would otherwise
    // show only at closing, where nothing reports it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) ||
        file.write(LogFileBytes(line + QLatin1Char('\n'))) < 0 || !file.flush()) {
        reason = file.errorString();
        return false;
    }
    return true;
}

QString RecordFailureLine(const QString& reason)
{
    QString line = QCoreApplication::translate("Run", "The run record could not be written: %1").arg(reason);
    // A system's reason may bring its own full stop; the line ends with one either way.
    if (!line.endsWith(QLatin1Char('.')))
        line += QLatin1Char('.');
    return line;
}

TRunRecord::TRunRecord(const TRunRows& rows, const QString& folder)
    : m_rows(rows),
      m_folder(folder),
      m_start(QDateTime::currentDateTimeUtc()),
      m_sinkBefore(LogSink()),
      m_sink(std::make_unique<TCopyingSink>(
          m_sinkBefore, [this](const QString& line) { LogLine(line); },
          [this](const QString& text) { LogContinue(text); }))
{
    // Log texts reach LogLine from here on. Write drops them while m_writer is null, which is also
    // how a record that could not be opened stays without effect for the whole run.
    SetLogSink(m_sink.get());
    if (Open(folder)) {
        m_writer = std::make_unique<TQueuedWriter>();
        PruneRecords(folder, kKeptRecords, QFileInfo(m_path).fileName());
        WriteHeader(rows);
    }
    ShowFailure();
}

TRunRecord::~TRunRecord()
{
    // Put back only while this record's sink is still the one in place, so that a sink set later
    // is not replaced.
    if (LogSink() == m_sink.get())
        SetLogSink(m_sinkBefore);
    // Reset here and not left to member destruction, because the queued tasks use this object's
    // file, path and failure state, which must still be alive.
    m_writer.reset(); // writes what is still queued
}

bool TRunRecord::Open(const QString& folder)
{
    QString reason;
    if (!MakeFolder(folder, reason)) {
        Fail(reason);
        return false;
    }
    const QDir dir(folder);
    // NewOnly makes the open fail on an existing file, so a record never overwrites another; the
    // next round then tries the name for the next attempt number.
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        m_file.setFileName(dir.filePath(RecordFileName(m_start, attempt)));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_path = m_file.fileName();
            return true;
        }
        if (!m_file.exists())
            break; // not taken by another record: the folder refuses it
    }
    Fail(QDir::toNativeSeparators(m_file.fileName()) + QStringLiteral(": ") + m_file.errorString());
    m_file.setFileName(QString());
    return false;
}

void TRunRecord::WriteHeader(const TRunRows& rows)
{
    QString header = QStringLiteral("Quorin firmware update: run record\n");
    header += QStringLiteral("Program: %1 %2\n").arg(QCoreApplication::applicationName(), QStringLiteral(ZF_VERSION));
    {
        std::lock_guard lock(g_originMutex);
        if (g_origin) {
            header += QStringLiteral("Command: %1\n").arg(g_origin->command);
            for (const QString& library : g_origin->libraries)
                header += QStringLiteral("Library: %1\n").arg(QDir::toNativeSeparators(library));
        }
    }
    header += QStringLiteral("Started: %1\n").arg(m_start.toString(Qt::ISODate));
    header += QStringLiteral("Package folder: %1\n").arg(QDir::toNativeSeparators(platform::CurrentDirectory()));
    header += QStringLiteral("Selected devices:\n");
    int number = 0;
    // The numbers count ticked rows, not row positions: with only rows 1 and 3 ticked, they are
    // listed as 1 and 2.
    for (int row = 0; row < rows.Count(); ++row) {
        if (rows.IsChecked(row))
            header += RowLine(++number, rows.RowData(row)) + QLatin1Char('\n');
    }
    if (number == 0)
        header += QStringLiteral("  none\n");
    // Finish writes the "Ended:" line this text speaks of, so the two have to agree. The header
    // ends with a line feed, which is why the first log line needs none before it.
    header += QStringLiteral("A record without the line \"Ended: ...\" near its end was cut short: the program "
                             "stopped during the run.\n\nLog:\n");
    Write(header);
}

void TRunRecord::Write(const QString& text)
{
    if (m_writer == nullptr || Failed())
        return;
    // Converted here, written there: the writer gets bytes that nothing else shares.
    m_writer->Post([this, bytes = LogFileBytes(text)] {
        // Asked again here, because a task queued earlier may have failed after this one was
        // posted.
        if (Failed())
            return;
        RunWriteHook();
        // Unbuffered: each piece is with the system when write returns, so a
        // program killed now leaves what the log has shown. A short write (a
        // disk that just filled) is tried on, which then gives the system's reason.
        qint64 done = 0;
        // If 60 of 100 bytes are taken, the next round writes the other 40. A write of 0 bytes
        // counts as a failure, or the loop would not end.
        while (done < bytes.size()) {
            const qint64 written = m_file.write(bytes.constData() + done, bytes.size() - done);
            if (written <= 0) {
                Fail(QDir::toNativeSeparators(m_path) + QStringLiteral(": ") + m_file.errorString());
                return;
            }
            done += written;
        }
    });
}

void TRunRecord::LogLine(const QString& line)
{
    // Finish has closed the log by then; a late text would land among or after the results.
    if (m_logClosed)
        return;
    // The feed comes before the next line and not after this one, so LogContinue can still add to
    // it: line "a", continued with "b", then line "c" comes out as "ab" and "c". CloseLog ends the
    // last line.
    Write((m_lineOpen ? QStringLiteral("\n") : QString()) + ShownLogText(line));
    m_lineOpen = true;
}

void TRunRecord::LogContinue(const QString& text)
{
    if (m_logClosed)
        return;
    if (!m_lineOpen) {
        LogLine(text);
        return;
    }
    Write(ShownLogText(text));
}

void TRunRecord::CloseLog()
{
    if (m_lineOpen)
        Write(QStringLiteral("\n"));
    m_lineOpen = false;
    m_logClosed = true;
}

void TRunRecord::DeviceBegins(int row)
{
    TDevice device;
    device.row = row;
    // Taken when the run reaches the row, so the history and the results show the device as it was
    // then, whatever the row shows later.
    device.data = m_rows.RowData(row);
    m_devices.append(device);
}

void TRunRecord::DeviceEnds(const TDeviceReport& report, TPackageFit fit)
{
    if (m_devices.isEmpty())
        return;
    // Applies to the device begun last, so each device has to end before the next one begins.
    TDevice& device = m_devices.last();
    device.ended = true;
    device.folder = FolderName(fit);
    device.result = report.result;
    device.rc = report.programResult;
    WriteHistory(HistoryEntry(device));
    CheckStillThere();
    ShowFailure();
}

// Only collects the text; Finish writes the requests below the results.
void TRunRecord::Requested(const TStopRequest& request, const QString& during)
{
    const QString when = request.when.toUTC().toString(Qt::ISODate);
    if (request.stopsRun)
        m_requests << QStringLiteral("Stop requested: %1 at %2, %3; the device being programmed was finished, and no "
                                     "further device was started.")
                          .arg(request.who, when, during);
    else
        m_requests << QStringLiteral("Close requested: %1 at %2, %3; the run went on to its end.")
                          .arg(request.who, when, during);
}

void TRunRecord::Restarted(int row, int32_t result)
{
    // Takes the first device of that row whose steps are over and that has no restart result yet.
    // A second result for it changes nothing, and a row that was not handled is ignored.
    const auto device = std::find_if(m_devices.begin(), m_devices.end(), [row](const TDevice& candidate) {
        return candidate.row == row && candidate.ended && !candidate.restartResult;
    });
    if (device == m_devices.end())
        return;
    device->restartResult = result;
    // Has the serial and record name of the device's first line, by which ReadHistory merges the
    // two.
    THistoryEntry entry = HistoryEntry(*device);
    entry.restartResult = result;
    WriteHistory(entry);
}

void TRunRecord::Confirmed(const TConfirmDecision& decision)
{
    const auto device = std::find_if(m_devices.begin(), m_devices.end(), [&](const TDevice& candidate) {
        return candidate.row == decision.target.row && candidate.ended && !candidate.confirm;
    });
    if (device == m_devices.end())
        return;
    device->confirm = decision;
    // The record's file name goes along because ReadHistory needs it to find the device's first
    // line.
    WriteHistory(OutcomeEntry(decision, QFileInfo(m_path).fileName()));
}

void TRunRecord::Finish(const QString& resultText, bool powerCycleNotice, const QString& error)
{
    // Rows ticked at the start that an error kept the run from: stopped too.
    if (!error.isNull()) {
        // A null error means there was none; a text that is empty but not null still counts as an
        // error. DeviceBegins adds the rows not reached, which then take part in the loops below
        // like the others.
        for (int row = 0; row < m_rows.Count(); ++row) {
            const bool reached = std::any_of(m_devices.cbegin(), m_devices.cend(),
                                             [row](const TDevice& device) { return device.row == row; });
            if (!reached && m_rows.IsChecked(row))
                DeviceBegins(row);
        }
    }
    // Devices that ended got their history line in DeviceEnds. Left are those added just above and
    // one that began but did not end.
    for (const TDevice& device : m_devices) {
        if (!device.ended)
            WriteHistory(HistoryEntry(device));
    }
    CheckStillThere();
    CloseLog();
    QString end = QStringLiteral("\nResults:\n");
    int number = 0;
    for (const TDevice& device : m_devices) {
        QString result = ResultText(device.result, device.folder, device.rc);
        if (device.restartResult && *device.restartResult != 0)
            result += QStringLiteral("; restart failed (result %1)").arg(*device.restartResult);
        if (device.confirm)
            result += QStringLiteral("; ") + OutcomeText(*device.confirm);
        end += QStringLiteral("  %1. %2, serial %3: %4\n")
                   .arg(++number)
                   .arg(Shown(device.data.device), Shown(device.data.serial), result);
    }
    if (number == 0)
        end += QStringLiteral("  none\n");
    for (const QString& request : m_requests)
        end += request + QLatin1Char('\n');
    if (!error.isNull())
        end += QStringLiteral("Stopped by an error: %1\n").arg(error);
    end += QStringLiteral("Result: %1\n").arg(resultText);
    end += QStringLiteral("Power cycle notice shown: %1\n")
               .arg(powerCycleNotice ? QStringLiteral("yes") : QStringLiteral("no"));
    end += QStringLiteral("Ended: %1\n").arg(Now());
    Write(end);
    // The record is whole before the run says its result.
    if (m_writer != nullptr)
        m_writer->Drain();
    // Has to follow the drain: only then is a failure in the last queued writes known here.
    ShowFailure();
}

THistoryEntry TRunRecord::HistoryEntry(const TDevice& device) const
{
    THistoryEntry entry;
    // The time of this call, so a restart line carries its own time and not that of the first
    // line.
    entry.time = Now();
    entry.serial = device.data.serial;
    entry.device = device.data.device;
    entry.firmwareBefore = device.data.firmware;
    entry.packageVersion = device.data.packageVersion;
    entry.result = device.result;
    if (device.rc)
        entry.returnCode = *device.rc;
    entry.record = QFileInfo(m_path).fileName();
    return entry;
}

void TRunRecord::WriteHistory(const THistoryEntry& entry)
{
    if (m_writer == nullptr || Failed())
        return;
    // The entry is captured by value, as callers pass temporaries and locals that are gone when
    // the task runs. A history line that cannot be appended also ends the writing of the record,
    // since both share one failure flag.
    m_writer->Post([this, entry] {
        if (Failed())
            return;
        QString reason;
        if (!AppendHistory(m_folder, entry, reason))
            Fail(reason);
    });
}

void TRunRecord::CheckStillThere()
{
    // A record removed while it is open takes further writes without
    // complaint (Linux) or vanishes when it is closed (Windows); either way it
    // can no longer be opened by its name.
    if (m_writer == nullptr || Failed())
        return;
    m_writer->Post([this] {
        if (Failed())
            return;
        QFile probe(m_path);
        if (!probe.open(QIODevice::ReadOnly))
            Fail(QDir::toNativeSeparators(m_path) + QStringLiteral(" was removed during the run"));
    });
}

// Called by the constructor and by the writer's tasks. The first reason is kept and nothing resets
// the flag, so one failure ends the writing for the rest of the run.
void TRunRecord::Fail(const QString& reason)
{
    std::lock_guard lock(m_failureMutex);
    if (m_failed)
        return;
    m_failed = true;
    m_failureReason = reason;
}

bool TRunRecord::Failed() const
{
    std::lock_guard lock(m_failureMutex);
    return m_failed;
}

void TRunRecord::ShowFailure()
{
    // Shown between the library's texts, never inside one of its lines. What
    // the writer has not reached yet shows at a later point.
    QString reason;
    {
        // The lock covers only the flags and the copy of the reason. A log line that comes back
        // through LogLine asks Failed(), which locks the same mutex, so it must be free before
        // AppendLogLine is called.
        std::lock_guard lock(m_failureMutex);
        if (!m_failed || m_failureShown)
            return;
        m_failureShown = true;
        reason = m_failureReason;
    }
    AppendLogLine(RecordFailureLine(reason));
}

} // namespace update
