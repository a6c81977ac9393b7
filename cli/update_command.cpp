#include "cli/update_command.h"

#include "cli/console_log.h"
#include "platform/console.h"
#include "platform/stop_requests.h"
#include "update/program_nonblocking.h"
#include "update/program_thread.h"
#include "update/update_run.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <cstdio>

namespace {

const QString kStopping = QStringLiteral("Stopping after the device being programmed; no further device is started.");

void WriteError(const QString& text)
{
    std::fprintf(stderr, "zentuflash: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The picked rows as the run reads them, and this program as the run's view.
class TCommandLineRun final : public update::TRunRows, public update::TRunView {
public:
    TCommandLineRun(const TDeviceRows& rows, const QList<bool>& picked, TConsoleLog& log,
                    const platform::TStopRequests& stop)
        : m_rows(rows), m_picked(picked), m_log(log), m_stop(stop)
    {
    }

    int Count() const override { return int(m_rows.size()); }
    bool IsChecked(int row) const override { return m_picked.value(row, false); }
    QString CardNumberText(int row) const override { return m_rows[row].row.cardNumber; }
    QString TagText(int row) const override { return m_rows[row].row.driverTag; }
    update::TRunRowData RowData(int row) const override
    {
        const devices::TListedDevice& device = m_rows[row];
        return {device.row.caption, device.row.serialNumber, device.row.firmwareVersion, device.packageVersion,
                device.packageFolder};
    }

    void ShowStatus(const QString& text) override { m_log.ShowStatus(text); }
    void ShowProgress(const update::TProgressBar& bar) override { m_log.ShowBar(bar); }
    int32_t ProgramNonblocking(TProgramThread& worker) override
    {
        const int32_t result = update::ProgramNonblocking(&worker);
        results.insert(worker.Index, result);
        return result;
    }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void RunSucceeded(bool powerCycleNeeded) override { powerCycle = powerCycleNeeded; }
    void RunStopped(const QString& message) override { error = message; }
    void Notice(const QString& line) override
    {
        m_log.HideBar();
        WriteError(line);
    }
    bool StopRequested() const override { return m_stop.Requested(); }

    QHash<int32_t, int32_t> results; // programming call's result by card number
    bool powerCycle = false;
    QString error; // the error that ended the run

private:
    const TDeviceRows& m_rows;
    const QList<bool>& m_picked;
    TConsoleLog& m_log;
    const platform::TStopRequests& m_stop;
};

struct TOutcome {
    QString result; // "programmed", "failed" or "not programmed"
    int32_t code = 0;
};

TOutcome OutcomeOf(const TCommandLineRun& run, int32_t card)
{
    if (!run.results.contains(card))
        return {QStringLiteral("not programmed")};
    const int32_t code = run.results.value(card);
    return {code == 0 ? QStringLiteral("programmed") : QStringLiteral("failed"), code};
}

QString ResultLine(const devices::TListedDevice& device, const TOutcome& outcome, bool restarted)
{
    QString what = outcome.result;
    if (outcome.result == QLatin1String("programmed"))
        what += QLatin1Char(' ') + device.packageVersion;
    else if (outcome.result == QLatin1String("failed"))
        what += QStringLiteral(" (error %1)").arg(outcome.code);
    what += restarted ? QStringLiteral(", restarted") : QStringLiteral(", not restarted");
    return QStringLiteral("%1 %2: %3").arg(device.row.serialNumber, TextField(device.row.caption), what);
}

} // namespace

int RunUpdateCommand(const TDeviceLibs& libs, const QString& workingDir, const TUpdateOptions& options)
{
    // From here on a signal stops the run after the device being programmed;
    // before the run starts it leaves every device as it is.
    TConsoleLog* shownLog = nullptr;
    platform::TStopRequests stop([&shownLog] {
        if (shownLog != nullptr)
            shownLog->HideBar();
        WriteError(kStopping);
    });

    const TDeviceRows rows = ListAttachedDevices(libs, workingDir);
    if (rows.isEmpty()) {
        WriteError(QStringLiteral("No device is attached; nothing to do."));
        return 3;
    }
    QList<bool> picked;
    if (options.all) {
        picked = SelectNewer(rows, options.reinstall);
        if (!picked.contains(true)) {
            WriteError(options.reinstall ? QStringLiteral("No device has a newer package or one of the same version; "
                                                          "nothing to do.")
                                         : QStringLiteral("No device has a newer package; nothing to do."));
            return 3;
        }
    } else if (const std::optional<QString> error = SelectSerials(rows, options.serials, true, picked)) {
        WriteError(*error + QStringLiteral(" Nothing was programmed."));
        return 2;
    }

    // With --json the standard output holds the one document; the progress
    // goes to the error output then.
    std::FILE* progressStream = options.json ? stderr : stdout;
    TConsoleLog log(progressStream, platform::IsTerminal(progressStream));
    shownLog = &log;
    const auto forget = qScopeGuard([&shownLog] { shownLog = nullptr; });
    update::SetLogSink(&log);
    const auto uninstall = qScopeGuard([] { update::SetLogSink(nullptr); });

    TCommandLineRun run(rows, picked, log, stop);
    const bool success = update::RunUpdate(libs, run, run);
    log.Finish();
    if (!run.error.isEmpty())
        WriteError(run.error);
    const bool restarted = run.error.isEmpty();

    QJsonArray devices;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!picked[i])
            continue;
        const devices::TListedDevice& device = rows[i];
        const TOutcome outcome = OutcomeOf(run, device.row.cardNumber.toInt());
        if (!options.json) {
            log.WriteLine(ResultLine(device, outcome, restarted));
            continue;
        }
        QJsonObject entry{{QStringLiteral("device"), device.row.caption},
                          {QStringLiteral("serial"), device.row.serialNumber.toLongLong()},
                          {QStringLiteral("firmware"), device.row.firmwareVersion},
                          {QStringLiteral("package_version"), device.packageVersion},
                          {QStringLiteral("result"), outcome.result},
                          {QStringLiteral("restarted"), restarted}};
        if (outcome.result == QLatin1String("failed"))
            entry.insert(QStringLiteral("error_code"), outcome.code);
        devices.append(entry);
    }
    if (run.powerCycle) {
        if (options.json)
            WriteError(update::kPowerCycleNotice);
        else
            log.WriteLine(update::kPowerCycleNotice);
    }
    if (options.json) {
        const QJsonObject document{{QStringLiteral("success"), success},
                                   {QStringLiteral("stopped"), stop.Requested()},
                                   {QStringLiteral("power_cycle"), run.powerCycle},
                                   {QStringLiteral("error"), run.error},
                                   {QStringLiteral("devices"), devices}};
        const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Indented);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
    }
    return success ? 0 : 1;
}
