#pragma once
// The record of one update run: a text file in the run records' folder, named
// by the run's start, written as the run goes (header at the start, the log's
// lines as they arrive, the results at the end), and a history line per
// device. A record never disturbs the run: when it cannot be written, the log
// gets one line saying why, and the run goes on as it would have.

#include "update/log_relay.h"
#include "update/run_history.h"
#include "update/run_steps.h"
#include "update/update_run.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace update {

// The line the log gets, once per run, when the record fails.
QString RecordFailureLine(const QString& reason);

class TRunRecord {
public:
    // Opens a new record in folder, removes the oldest beyond kKeptRecords,
    // writes the header with the rows ticked now, and from here on copies every
    // line the installed log sink gets into the record.
    TRunRecord(const TRunRows& rows, const QString& folder);
    // Hands the log back to the sink that was installed before.
    ~TRunRecord();
    TRunRecord(const TRunRecord&) = delete;
    TRunRecord& operator=(const TRunRecord&) = delete;

    // The run reaches a ticked row.
    void DeviceBegins(int row);
    // The device's programming call returned rc.
    void Programmed(int32_t rc);
    // The device's steps are done; writes its history line.
    void DeviceEnds(TFamily family, TPackageFit fit);
    // The end: every device's result, the run's result text ("Success!" or
    // "Failure!"), the power cycle, and the error that stopped it, if any.
    void Finish(const QString& resultText, bool powerCycle, const QString& error);

    // The record's path; empty when none could be made.
    QString Path() const { return m_file.fileName(); }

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
        bool ended = false;
    };

    bool Open(const QString& folder);
    void WriteHeader(const TRunRows& rows);
    void Write(const QString& text);
    void WriteBytes(const QByteArray& bytes);
    void CloseLog();
    void WriteHistory(const TDevice& device);
    void CheckStillThere();
    void Fail(const QString& reason);
    void ShowFailure();

    const TRunRows& m_rows;
    QString m_folder;
    QDateTime m_start;
    QFile m_file;
    QList<TDevice> m_devices;
    bool m_failed = false; // nothing more is written
    bool m_failureShown = false;
    QString m_failureReason;
    bool m_lineOpen = false; // the log's last line in the file has no line end yet
    bool m_logClosed = false;
    TLogSink* m_sinkBefore = nullptr;
    std::unique_ptr<TLogSink> m_sink;
};

} // namespace update
