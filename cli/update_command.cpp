/*
 * Carries out the update command: picks rows, runs the update, reports the result per device and
 * turns it into an exit code. One object serves the run both as its source of rows and as its
 * view, passing progress to the console log and stop requests to the run. A row's index ties
 * together the device list, the picked flags and the run's report, so all three must keep the same
 * order. The stop handler, the log and the run are set up in a fixed order and taken down in
 * reverse, because the handler reaches the other two through pointers that are null while they do
 * not exist.
 */
#include "cli/update_command.h"

#include "cli/command_line.h"
#include "cli/console_log.h"
#include "cli/console_writer.h"
#include "platform/console.h"
#include "platform/stop_requests.h"
#include "platform/terminal_resizes.h"
#include "update/confirm_history.h"
#include "update/confirm_wait.h"
#include "update/program_nonblocking.h"
#include "update/program_thread.h"
#include "update/update_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

QString StoppingText()
{
    return QCoreApplication::translate("zentuflash",
                                       "Stopping after the device being programmed; no further device is started.");
}
QString StoppingWaitText()
{
    return QCoreApplication::translate(
        "zentuflash", "Stopping the wait for the devices to come back; what was seen so far is recorded.");
}

// The check's outcome in the user's words; the record and the JSON keep theirs.
QString ShownOutcome(const update::TConfirmDecision& decision)
{
    // The last case breaks out to the text after the switch, which also serves any value the
    // switch does not name.
    switch (decision.outcome) {
    case update::TConfirmOutcome::Confirmed:
        return QCoreApplication::translate("zentuflash", "confirmed (runs %1)").arg(decision.firmware);
    case update::TConfirmOutcome::NotTaken:
        return QCoreApplication::translate("zentuflash", "not taken (still runs %1, not %2)")
            .arg(decision.firmware, decision.target.packageVersion);
    case update::TConfirmOutcome::PendingPowerCycle:
        return QCoreApplication::translate("zentuflash", "pending power cycle");
    case update::TConfirmOutcome::NotBack: break;
    }
    return QCoreApplication::translate("zentuflash", "not back after its restart");
}

void WriteError(const QString& text)
{
    WriteStandardError(QStringLiteral("zentuflash: ") + text + QLatin1Char('\n'));
}

// The picked rows as the run reads them, and this program as the run's view.
class TCommandLineRun final : public update::TRunRows, public update::TRunView {
public:
    // Apart from the working directory and the terminal flag, the arguments are kept as
    // references, so the caller must keep them alive and in place for as long as this object is
    // used.
    TCommandLineRun(const TDeviceLibs& libs, const QString& workingDir, const TUpdateOptions& options,
                    const TDeviceRows& rows, const QList<bool>& picked, TConsoleLog& log,
                    const platform::TStopRequests& stop, bool terminal)
        : m_libs(libs),
          m_workingDir(workingDir),
          m_options(options),
          m_rows(rows),
          m_picked(picked),
          m_log(log),
          m_stop(stop),
          m_terminal(terminal)
    {
    }

    // The wait is under way: a stop request ends it.
    bool Waiting() const { return m_waiting; }

    int Count() const override { return int(m_rows.size()); }
    // A row outside the list counts as not picked; the accessors below index directly and need a
    // valid row.
    bool IsChecked(int row) const override { return m_picked.value(row, false); }
    QString CardNumberText(int row) const override { return m_rows[row].row.cardNumber; }
    QString TagText(int row) const override { return m_rows[row].row.driverTag; }
    update::TRunRowData RowData(int row) const override
    {
        const devices::TListedDevice& device = m_rows[row];
        return {device.row.caption, device.row.serialNumber, device.row.firmwareVersion, device.packageVersion,
                device.packageFolder};
    }

    // The bar says which device the run is at and its card number; the
    // wizard's status ("Programming device 2...") would name the card again.
    void ShowStatus(const QString& /*text*/) override {}
    void ShowProgress(const update::TProgressBar& bar) override { m_log.ShowBar(bar); }
    // The run comes back through here for each worker it starts, which is where the choice of how
    // to wait for it is made.
    int32_t ProgramNonblocking(TProgramThread& worker) override { return update::ProgramNonblocking(&worker); }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void RunSucceeded(bool /*powerCycle*/) override {}      // the notice comes with the result lines
    void RunStopped(const QString& /*message*/) override {} // said after the progress
    void Notice(const QString& line) override { m_log.WriteNotice(line); }
    std::optional<update::TStopRequest> StopRequest() const override
    {
        // An empty answer lets the run go on; otherwise it learns who asked for the stop and when.
        if (!m_stop.Requested())
            return std::nullopt;
        return update::TStopRequest{m_stop.Who(), m_stop.When(), true};
    }
    std::optional<QList<update::TConfirmDecision>>
    ConfirmRestarted(const QList<update::TConfirmTarget>& targets) override
    {
        // Empty means that no check was made, which differs from a check with an empty list of
        // decisions.
        if (!m_options.confirm)
            return std::nullopt;
        update::TConfirmWatch watch(targets, m_options.confirmTimeoutMs);
        update::TConfirmWaitHooks hooks;
        // Captured by reference below, which works because the wait that calls the hook ends
        // before this function returns.
        bool said = false;
        hooks.waiting = [this, &said](int waiting, int secondsLeft) {
            const QString text =
                waiting == 1
                    ? QCoreApplication::translate("zentuflash", "Waiting for 1 device to come back (%1 s left)...")
                          .arg(secondsLeft)
                    : QCoreApplication::translate("zentuflash", "Waiting for %1 devices to come back (%2 s left)...")
                          .arg(waiting)
                          .arg(secondsLeft);
            if (m_terminal) {
                m_log.ShowBar(update::TProgressBar{1, 1, text, -1}); // the run is done: a full bar, what it waits for
            } else if (!said) {
                // Into a file or a pipe once, not each second.
                said = true;
                m_log.WriteLine(text);
            }
        };
        // Lets the wait itself see a stop request instead of sitting out the whole timeout.
        hooks.stopRequested = [this] { return m_stop.Requested(); };
        m_waiting = true;
        // Clears the flag on every way out, an exception included; otherwise a later stop request
        // would still be answered with the text about the wait.
        const auto done = qScopeGuard([this] { m_waiting = false; });
        update::TConfirmWait wait(m_libs, m_workingDir, watch, hooks);
        return wait.Run();
    }

private:
    const TDeviceLibs& m_libs;
    QString m_workingDir;
    const TUpdateOptions& m_options;
    const TDeviceRows& m_rows;
    const QList<bool>& m_picked;
    TConsoleLog& m_log;
    const platform::TStopRequests& m_stop;
    bool m_terminal;
    bool m_waiting = false;
};

// Gives a pointer into the report, valid only while its device list is unchanged, or null when the
// run has no entry for the row.
const update::TDeviceReport* ReportOf(const update::TRunReport& report, int row)
{
    for (const update::TDeviceReport& device : report.devices) {
        if (device.row == row)
            return &device;
    }
    return nullptr;
}

// "programmed", "failed", "not started" (a stop request came first) or "not programmed".
QString ResultKey(const update::TDeviceReport* device)
{
    // These words are keys: they go into the JSON untranslated, and the functions below compare
    // against them, so a change here must be made there as well.
    if (device == nullptr)
        return QStringLiteral("not programmed");
    switch (device->result) {
    case update::TDeviceResult::Programmed: return QStringLiteral("programmed");
    case update::TDeviceResult::Failed: return QStringLiteral("failed");
    case update::TDeviceResult::NotStarted: return QStringLiteral("not started");
    default: return QStringLiteral("not programmed");
    }
}

QString ResultLine(const devices::TListedDevice& device, const update::TDeviceReport* report)
{
    // The words of the line are the user's; the JSON keeps ResultKey's.
    const QString result = ResultKey(report);
    // The "failed" branch may use the report without a check, because ResultKey gives that word
    // only for a report that exists.
    QString what;
    if (result == QLatin1String("programmed"))
        what = QCoreApplication::translate("zentuflash", "programmed %1").arg(device.packageVersion);
    else if (result == QLatin1String("failed"))
        what = QCoreApplication::translate("zentuflash", "failed (error %1)").arg(report->programResult.value_or(0));
    else if (result == QLatin1String("not started"))
        what = QCoreApplication::translate("zentuflash", "not started (the run was stopped)");
    else
        what = QCoreApplication::translate("zentuflash", "not programmed");
    // A restart that failed is not claimed: the device may still run what it ran, or nothing.
    if (report == nullptr || !report->restartResult)
        what += QCoreApplication::translate("zentuflash", ", not restarted");
    else if (*report->restartResult == 0)
        what += QCoreApplication::translate("zentuflash", ", restarted");
    else
        what += QCoreApplication::translate("zentuflash", ", restart failed (result %1)").arg(*report->restartResult);
    // Added only when a check was made for this device; without one the line ends at the restart.
    if (report != nullptr && report->confirm)
        what += QStringLiteral(", ") + ShownOutcome(*report->confirm);
    return QStringLiteral("%1 %2: %3").arg(device.row.serialNumber, TextField(device.row.caption), what);
}

QJsonObject ResultJson(const devices::TListedDevice& device, const update::TDeviceReport* report)
{
    const QString result = ResultKey(report);
    // "restarted" is true only for a restart result of 0: comparing an empty optional with 0 gives
    // false, so a restart that was not tried and one that failed both read false. "restart_result"
    // below tells them apart, being there only when one was tried.
    QJsonObject entry{{QStringLiteral("device"), device.row.caption},
                      {QStringLiteral("serial"), device.row.serialNumber.toLongLong()},
                      {QStringLiteral("firmware"), device.row.firmwareVersion},
                      {QStringLiteral("package_version"), device.packageVersion},
                      {QStringLiteral("result"), result},
                      {QStringLiteral("restarted"), report != nullptr && report->restartResult == 0}};
    if (result == QLatin1String("failed"))
        entry.insert(QStringLiteral("error_code"), report->programResult.value_or(0));
    if (report != nullptr && report->restartResult)
        entry.insert(QStringLiteral("restart_result"), *report->restartResult);
    if (report != nullptr && report->confirm) {
        // An empty text means no firmware version was seen; it is written as null so a script does
        // not take it for a version.
        const QString& firmware = report->confirm->firmware;
        entry.insert(QStringLiteral("confirmed"),
                     QJsonObject{{QStringLiteral("outcome"), update::OutcomeKey(report->confirm->outcome)},
                                 {QStringLiteral("firmware"), firmware.isEmpty() ? QJsonValue() : firmware}});
    }
    return entry;
}

} // namespace

// Nothing attached or nothing to pick ends in 3 and a serial that cannot be used in 2, both before
// the run starts. After a run, a failure or a stop request decides the exit code first, and a
// device that did not come back only after that.
int RunUpdateCommand(const TDeviceLibs& libs, const QString& workingDir, const TUpdateOptions& options)
{
    // Filled only when the program has no writer yet; creating it also makes it the current one,
    // so error messages go through the same queue. It is declared first so that it is destroyed
    // last, after the log that writes to it.
    std::optional<TConsoleWriter> ownWriter;
    TConsoleWriter& writer = TConsoleWriter::Current() != nullptr ? *TConsoleWriter::Current() : ownWriter.emplace();

    // From here on a signal stops the run after the device being programmed;
    // before the run starts it leaves every device as it is.
    TConsoleLog* shownLog = nullptr;
    // Both pointers are declared before the handler that captures them, and so outlive it. They
    // are null until the log and the run exist.
    const TCommandLineRun* shownRun = nullptr;
    platform::TStopRequests stop([&shownLog, &shownRun] {
        // During the wait for restarted devices no programming is under way, so the usual text
        // about the device being programmed would be wrong.
        const QString text = shownRun != nullptr && shownRun->Waiting() ? StoppingWaitText() : StoppingText();
        if (shownLog != nullptr)
            shownLog->WriteNotice(text);
        else
            WriteError(text);
    });

    const TDeviceRows rows = ListAttachedDevices(libs, workingDir);
    if (rows.isEmpty()) {
        WriteError(QCoreApplication::translate("zentuflash", "No device is attached; nothing to do."));
        return 3;
    }
    QList<bool> picked;
    if (options.all) {
        picked = SelectNewer(rows, options.reinstall);
        // The flags can all be false even with devices attached; starting a run would then do
        // nothing, so it ends as "nothing to do".
        if (!picked.contains(true)) {
            WriteError(
                options.reinstall
                    ? QCoreApplication::translate("zentuflash",
                                                  "No device has a newer package or one of the same version; "
                                                  "nothing to do.")
                    : QCoreApplication::translate("zentuflash", "No device has a newer package; nothing to do."));
            return 3;
        }
    } else if (const std::optional<QString> error = SelectSerials(rows, options.serials, true, picked)) {
        // The error is followed by the assurance that nothing was programmed, which holds because
        // the run has not started yet.
        WriteError(*error + QLatin1Char(' ') + QCoreApplication::translate("zentuflash", "Nothing was programmed."));
        return 2;
    }

    // With --json the standard output holds the one document; the progress
    // goes to the error output then.
    std::FILE* progressStream = options.json ? stderr : stdout;
    // Asked of the stream that carries the progress, not of standard output as such: with --json
    // into a file, the bar can still be drawn on a terminal's error output.
    const bool terminal = platform::IsTerminal(progressStream);
    TConsoleLog log(writer, options.json ? TConsoleStream::Err : TConsoleStream::Out, terminal,
                    terminal && platform::IsTerminal(stderr),
                    [progressStream] { return platform::TerminalColumns(progressStream); });
    shownLog = &log;
    // Declared after the log its callback redraws, so it is gone before the log is. A file or a
    // pipe has no width to follow and gets none.
    std::optional<platform::TTerminalResizes> resizes;
    if (terminal)
        resizes.emplace([&log] { log.Redraw(); });
    // Runs before the log is destroyed, while the stop handler still lives; a request arriving
    // after that is written as a plain error line.
    const auto forget = qScopeGuard([&shownLog] { shownLog = nullptr; });
    update::SetLogSink(&log);
    // The sink is a bare pointer to a local object and must be taken back before that object goes.
    const auto uninstall = qScopeGuard([] { update::SetLogSink(nullptr); });

    TCommandLineRun run(libs, workingDir, options, rows, picked, log, stop, terminal);
    shownRun = &run;
    // Clears the pointer before the run object is destroyed, so the handler does not ask a dead
    // object whether it is waiting.
    const auto forgetRun = qScopeGuard([&shownRun] { shownRun = nullptr; });
    update::TRunReport report;
    // The same object is passed twice, once as the rows and once as the view.
    update::RunUpdate(libs, run, run, &report);
    // The caller may pass null when it does not want the path of the record.
    if (options.record != nullptr)
        *options.record = report.recordPath;
    // Ends the progress display first, so the error and the result lines come after it.
    log.Finish();
    if (!report.error.isEmpty())
        WriteError(report.error);

    // Both forms are built whatever the options: the text lines are also the fallback when the
    // output is lost in JSON mode.
    QStringList results;
    QJsonArray devices;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!picked[i])
            continue;
        // A picked row the run has no entry for gives null here and still gets a result, "not
        // programmed", so each picked device is accounted for.
        const update::TDeviceReport* device = ReportOf(report, int(i));
        results << ResultLine(rows[i], device);
        devices.append(ResultJson(rows[i], device));
    }
    // Exactly when a card was programmed from "pcie", whatever became of the others.
    if (report.powerCycle)
        results << update::PowerCycleNotice();
    if (options.json) {
        // Standard output holds only the document, so the notice for a person goes to the error
        // output, while scripts read "power_cycle".
        if (report.powerCycle)
            WriteError(update::PowerCycleNotice());
        const QJsonObject document{
            {QStringLiteral("success"), report.success},
            {QStringLiteral("stopped"), stop.Requested()},
            {QStringLiteral("power_cycle"), report.powerCycle},
            {QStringLiteral("error"), report.error},
            {QStringLiteral("record"),
             report.recordPath.isEmpty() ? QJsonValue() : QJsonValue(QDir::toNativeSeparators(report.recordPath))},
            {QStringLiteral("devices"), devices}};
        writer.Write(TConsoleStream::Out, QJsonDocument(document).toJson(QJsonDocument::Indented));
    } else {
        for (const QString& line : results)
            log.WriteLine(line);
    }
    // A lost output never changes what was done to the devices; the results
    // then go where they can still be read.
    writer.Drain();
    // Writes are only queued, so this answer is final only after the drain above; asked earlier,
    // it could miss a failure still to come. In JSON mode the error output then gets the plain
    // result lines, not the document.
    if (!writer.Failure(TConsoleStream::Out).isEmpty()) {
        for (const QString& line : results)
            WriteStandardError(line + QLatin1Char('\n'));
    }
    // A stop request ends the run early, or might have: the script should look.
    if (!report.success || stop.Requested())
        return kExitFailed;
    // The update may have worked; nobody knows until the device is listed again.
    const bool notBack =
        std::any_of(report.devices.cbegin(), report.devices.cend(), [](const update::TDeviceReport& d) {
            // A device without a check has no outcome and does not count; one device that is not
            // back is enough, even if all the others are confirmed.
            return d.confirm && d.confirm->outcome == update::TConfirmOutcome::NotBack;
        });
    return notBack ? kExitNotBack : kExitDone;
}
