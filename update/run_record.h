#pragma once
// The record of one update run: a text file in the run records' folder, named
// by the run's start, written as the run goes (header at the start, the log's
// lines as they arrive, the results at the end), and a history line per
// device. A record never disturbs the run: it is written by a writer of its
// own, so a slow or hung disk never holds a progress hand-over (and with it a
// device's programming call); when it cannot be written, the log gets one
// line saying why, and the run goes on as it would have.

#include "update/log_relay.h"
#include "update/queued_writer.h"
#include "update/run_history.h"
#include "update/run_steps.h"
#include "update/update_run.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace update {

// The line the log gets, once per run, when the record fails.
QString RecordFailureLine(const QString& reason);

// What ran: the front-end sets it once the device libraries are loaded, and
// every record's header names it, so support need not ask.
struct TRunOrigin {
    QString command;       // the command line as typed, or "wizard"
    QStringList libraries; // the device libraries' files, in load order
};
void SetRunOrigin(const TRunOrigin& origin);

// Adds line to the end of the record at path, after the run (the command
// line's exit code); false with a reason.
bool AppendToRecord(const QString& path, const QString& line, QString& reason);

// For tests: runs on the record's writer before each write into the record
// file, as a slow disk would take its time there. Empty for none.
void SetRecordWriteHook(std::function<void()> hook);

class TRunRecord {
public:
    // Opens a new record in folder, removes the oldest beyond kKeptRecords,
    // writes the header with the rows ticked now, and from here on copies every
    // line the installed log sink gets into the record.
    TRunRecord(const TRunRows& rows, const QString& folder);
    // Hands the log back to the sink that was installed before; waits until
    // everything queued is written.
    ~TRunRecord();
    TRunRecord(const TRunRecord&) = delete;
    TRunRecord& operator=(const TRunRecord&) = delete;

    // The run reaches a ticked row.
    void DeviceBegins(int row);
    // The device's steps are done (or were left out after a stop request);
    // writes its history line. fit: where its package was found.
    void DeviceEnds(const TDeviceReport& device, TPackageFit fit);
    // The run saw a stop or close request; during: what it was doing when the
    // request came ("during device 2 (serial 100011)").
    void Requested(const TStopRequest& request, const QString& during);
    // A ticked row's restart call returned result; the device's history gets
    // a second line with it.
    void Restarted(int row, int32_t result);
    // The check after the restart decided a device; its history gets an
    // outcome line, and the results say it.
    void Confirmed(const TConfirmDecision& decision);
    // The end: every device's result, the run's result text ("Success!" or
    // "Failure!"), whether the power-cycle notice is shown, and the error that
    // stopped it, if any. Returns once all of the record is written (serving
    // events on the application's thread meanwhile).
    void Finish(const QString& resultText, bool powerCycleNotice, const QString& error);

    // The record's path; empty when none could be made.
    QString Path() const { return m_path; }

    // For the log sink that feeds the record.
    void LogLine(const QString& line);
    void LogContinue(const QString& text);

private:
    struct TDevice {
        int row = -1;
        TRunRowData data;
        QString folder; // where the run found its package
        TDeviceResult result = TDeviceResult::Stopped;
        std::optional<int32_t> rc;
        std::optional<int32_t> restartResult;
        std::optional<TConfirmDecision> confirm;
        bool ended = false;
    };

    bool Open(const QString& folder);
    void WriteHeader(const TRunRows& rows);
    void Write(const QString& text);
    void CloseLog();
    THistoryEntry HistoryEntry(const TDevice& device) const;
    void WriteHistory(const THistoryEntry& entry);
    void CheckStillThere();
    void Fail(const QString& reason); // any thread
    bool Failed() const;              // any thread
    void ShowFailure();

    const TRunRows& m_rows;
    QString m_folder;
    QDateTime m_start;
    QString m_path;
    QFile m_file; // written on the writer's thread once opened
    QList<TDevice> m_devices;
    QStringList m_requests; // the stop and close requests, as the results list them
    mutable std::mutex m_failureMutex;
    bool m_failed = false; // nothing more is written
    QString m_failureReason;
    bool m_failureShown = false;
    bool m_lineOpen = false; // the log's last line in the file has no line end yet
    bool m_logClosed = false;
    TLogSink* m_sinkBefore = nullptr;
    std::unique_ptr<TLogSink> m_sink;
    std::unique_ptr<TQueuedWriter> m_writer; // last: goes first, after writing what is queued
};

} // namespace update
