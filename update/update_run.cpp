/*
 * Runs a whole update over the ticked rows: program, restart, check what came back, then show one
 * result. RunUpdate owns the state, report and record and lends them to a TRunPass, whose three
 * loops must keep their order, because the restart and confirm loops fill in report entries that
 * the programming loop appended. state.success only goes from true to false during a run; it
 * decides the final result and whether later devices are programmed. Stop requests are polled
 * between steps, and an exception from the steps leads to the failure path at the end of
 * RunUpdate.
 */
#include "update/update_run.h"

#include "platform/beep.h"
#include "platform/sleep_inhibitor.h"
#include "platform/state_folder.h"
#include "update/log_relay.h"
#include "update/program_nonblocking.h"
#include "update/program_thread.h"
#include "update/run_record.h"
#include "update/run_steps.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <exception>
#include <memory>

namespace update {

namespace {

constexpr uint32_t kFailureHz = 262;
constexpr uint32_t kFailureMs = 400;

// Visits the ticked rows in list order with their index, card number and 8-bit
// tag. Rows are read as the loop reaches them: ticks changed meanwhile count.
template <typename Visit> void ForEachCheckedRow(const TRunRows& rows, Visit visit)
{
    // The count is fixed when the loop starts, though ticks are read live: a row added later is
    // not visited, and one removed meanwhile reads as unticked and is skipped.
    const int count = rows.Count();
    for (int i = 0; i < count; ++i) {
        if (!rows.IsChecked(i))
            continue;
        // Only ticked rows are parsed, so a bad number in an unticked row does no harm. In a
        // ticked one it throws before visit runs, which ends the loop and the run.
        const int32_t card = ParseCardNumber(rows.CardNumberText(i));
        visit(i, card, rows.TagText(i).toLocal8Bit());
    }
}

// Counts the row at first as well: with rows 0, 2 and 3 ticked, first = 2 gives 2.
int CheckedRowsFrom(const TRunRows& rows, int first)
{
    int checked = 0;
    for (int i = first; i < rows.Count(); ++i)
        checked += rows.IsChecked(i) ? 1 : 0;
    return checked;
}

void PlaySuccessTones()
{
    platform::Beep(523, 200);
    platform::Beep(659, 200);
    platform::Beep(784, 200);
    platform::Beep(1046, 400);
}

// The order of the tests matters: a tag of no family also comes with a fit of None, so the family
// is asked first. A fit without an rc means that RunDeviceSteps made no call because the run had
// already failed.
TDeviceResult ResultOf(TFamily family, TPackageFit fit, const std::optional<int32_t>& rc)
{
    if (family == TFamily::None)
        return TDeviceResult::NoLibrary;
    if (fit == TPackageFit::None)
        return TDeviceResult::NoFittingPackage;
    if (rc)
        return *rc == 0 ? TDeviceResult::Programmed : TDeviceResult::Failed;
    return TDeviceResult::NotProgrammedAfterFailure;
}

// One run's way through its rows: what it has reached, and which requests it has seen.
class TRunPass {
public:
    // Only references are kept, so all of these must outlive the pass. State and report belong to
    // RunUpdate, so what was reached is still there after an exception ends a loop.
    TRunPass(const TDeviceLibs& libs, const TRunRows& rows, TRunView& view, TRunRecord& record, TRunState& state,
             TRunReport& report)
        : m_libs(libs), m_rows(rows), m_view(view), m_record(record), m_state(state), m_report(report)
    {
    }

    // The programming loop.
    void ProgramCheckedRows()
    {
        // RunDeviceSteps calls this at most once per row, from inside the package folder, and it
        // returns only when the view has waited for the worker.
        const auto program = [this](TFamily family, const QByteArray& tag, int32_t card) -> int32_t {
            std::unique_ptr<TProgramThread> worker;
            if (family == TFamily::Newer)
                worker = std::make_unique<TZentuThread>(tag, card, m_libs);
            else
                worker = std::make_unique<TVaxoThread>(QByteArray(), card, m_libs);
            CurrentProgramThread = worker.get();
            const auto release = qScopeGuard([] { CurrentProgramThread = nullptr; }); // before the worker goes
            const int32_t result = m_view.ProgramNonblocking(*worker);
            // The last entry is this row's, as it is appended before RunDeviceSteps. If this
            // lambda is not called, programResult stays empty, which ResultOf relies on.
            m_report.devices.last().programResult = result;
            return result;
        };
        TRunProgress progress;
        ForEachCheckedRow(m_rows, [&](int row, int32_t card, const QByteArray& tag) {
            // Looked at before this row is appended, so that DuringDevice still names the previous
            // device, the one in progress when the request came.
            LookAtRequests(DuringDevice());
            m_record.DeviceBegins(row);
            // Appended before the steps run, so that a row whose steps throw still appears in the
            // report, as NotStarted.
            m_report.devices.append(TDeviceReport{row, TDeviceResult::NotStarted, {}, {}, false, {}});
            // After a stop, the remaining ticked rows still pass through here, so each gets a
            // report entry and a history line. Success is lost only if such a row exists: a stop
            // during the last device leaves the result alone.
            if (m_report.stopped) {
                m_state.success = false; // not every device was programmed
                m_record.DeviceEnds(m_report.devices.last(), TPackageFit::None);
                return;
            }
            m_view.ShowStatus(QCoreApplication::translate("Run", "Programming device %1...").arg(card));
            m_view.ShowProgress(progress.DeviceBegins(CheckedRowsFrom(m_rows, row), card));
            const TFamily family = FamilyOfTag(tag);
            const TPackageFit fit = RunDeviceSteps(m_libs, family, tag, card, m_state, program);
            TDeviceReport& device = m_report.devices.last();
            device.result = ResultOf(family, fit, device.programResult);
            // The fit alone is not enough: a device may fit in the pcie folder and then fail, or
            // be held back by an earlier failure.
            device.powerCycle = device.result == TDeviceResult::Programmed && fit == TPackageFit::Pcie;
            m_record.DeviceEnds(device, fit);
            m_view.ShowProgress(progress.DeviceEnds(m_state.success));
        });
        // Picks up a request that came during the last device, since no further row follows to
        // look for it.
        LookAtRequests(DuringDevice());
        m_view.ShowProgress(progress.RunEnds(m_state.success));
    }

    void RestartCheckedRows()
    {
        // Ticks are read afresh, so a row ticked after the programming loop passed it is restarted
        // without a report entry; the record and the view are told all the same.
        ForEachCheckedRow(m_rows, [this](int row, int32_t card, const QByteArray& tag) {
            m_view.ShowStatus(QCoreApplication::translate("Run", "Restarting device %1...").arg(card));
            const int32_t result = RestartDevice(m_libs, tag, card);
            for (TDeviceReport& device : m_report.devices) {
                if (device.row == row && !device.restartResult) {
                    device.restartResult = result;
                    break;
                }
            }
            m_record.Restarted(row, result);
            m_view.DeviceRestarted(card, result);
        });
        LookAtRequests(QStringLiteral("during the restarts"));
    }

    // The check after the restarts, when the view makes it.
    void ConfirmRestarted()
    {
        // Empty when no device was programmed; the view is then not asked to wait for anything.
        const QList<TConfirmTarget> targets = ConfirmTargets(m_rows, m_report);
        if (targets.isEmpty())
            return;
        const std::optional<QList<TConfirmDecision>> decisions = m_view.ConfirmRestarted(targets);
        // No value means the view makes no check, which leaves the result as it stands. An empty
        // list is different: a check was made but decided nothing, and requests are still looked
        // at below.
        if (!decisions)
            return;
        for (const TConfirmDecision& decision : *decisions) {
            for (TDeviceReport& device : m_report.devices) {
                if (device.row == decision.target.row && !device.confirm) {
                    device.confirm = decision;
                    break;
                }
            }
            m_record.Confirmed(decision);
            // A device that still runs another version was not updated.
            if (decision.outcome == TConfirmOutcome::NotTaken)
                m_state.success = false;
        }
        LookAtRequests(QStringLiteral("while waiting for the devices to come back"));
    }

private:
    // What the run was doing since it last looked: the device it reached last.
    QString DuringDevice() const
    {
        // Counts ticked rows reached, not list positions: with only rows 0 and 3 ticked, row 3 is
        // device 2.
        const qsizetype reached = m_report.devices.size();
        if (reached == 0)
            return QStringLiteral("before the first device");
        const QString serial = m_rows.RowData(m_report.devices.last().row).serial;
        return serial.isEmpty() ? QStringLiteral("during device %1").arg(reached)
                                : QStringLiteral("during device %1 (serial %2)").arg(reached).arg(serial);
    }

    // A request is looked at between devices, when the programming call has
    // returned: it came while the run did what during says.
    void LookAtRequests(const QString& during)
    {
        const std::optional<TStopRequest> request = m_view.StopRequest();
        if (!request)
            return;
        // Stop and close requests have a flag each, so each kind is recorded once however often
        // the view reports it, and a close seen earlier does not hide a later stop.
        bool& seen = request->stopsRun ? m_report.stopped : m_closeSeen;
        if (seen)
            return;
        seen = true;
        m_record.Requested(*request, during);
        if (request->stopsRun)
            m_view.RunStopping(*request);
    }

    const TDeviceLibs& m_libs;
    const TRunRows& m_rows;
    TRunView& m_view;
    TRunRecord& m_record;
    TRunState& m_state;
    TRunReport& m_report;
    bool m_closeSeen = false;
};

QString FailureText()
{
    return QCoreApplication::translate("Run", "Failure!");
}

void ShowResult(TRunView& view, bool success, bool powerCycle)
{
    // In both branches the status is set and events are processed before the tones, so the text
    // can appear first; the view's own result call comes last.
    if (!success) {
        view.ShowStatus(FailureText());
        view.ProcessMessages();
        platform::Beep(kFailureHz, kFailureMs);
        view.RunFailed(powerCycle);
        return;
    }
    view.ShowStatus(QCoreApplication::translate("Run", "Success!"));
    view.ProcessMessages();
    PlaySuccessTones();
    view.RunSucceeded(powerCycle);
}

} // namespace

QList<TConfirmTarget> ConfirmTargets(const TRunRows& rows, const TRunReport& report)
{
    QList<TConfirmTarget> targets;
    for (const TDeviceReport& device : report.devices) {
        if (device.result != TDeviceResult::Programmed)
            continue;
        // Row data is read now, after the restarts, and copied into the target, so the check does
        // not depend on the row staying as it is.
        const TRunRowData data = rows.RowData(device.row);
        targets.append(TConfirmTarget{device.row, data.serial, data.device, data.packageVersion, data.firmware,
                                      device.powerCycle});
    }
    return targets;
}

bool RunUpdate(const TDeviceLibs& libs, const TRunRows& rows, TRunView& view, TRunReport* report)
{
    TRunReport ownReport;
    TRunReport& outcome = report != nullptr ? *report : ownReport;
    // Cleared first, so that a report reused from an earlier run brings no devices or error along.
    outcome = TRunReport();
    QString error;
    TRunState state;
    // Declared outside the try block, so that the error path can still finish the record.
    TRunRecord record(rows, platform::RunRecordsFolder());
    outcome.recordPath = record.Path();
    try {
        // No sleep or shutdown while devices are programmed and restarted. Let go
        // before the result: the power-cycle notice asks the user to shut down.
        platform::TSleepInhibitor noSleep(view.NativeWindow(), QCoreApplication::applicationName(),
                                          QCoreApplication::translate("Run", "Updating device firmware"),
                                          [&view](const QString& line) { view.Notice(line); });
        view.ShowStatus(QCoreApplication::translate("Run", "Programming..."));
        view.ShowProgress(TRunProgress::Empty());
        // Both libraries get the callback whatever is ticked now, since rows of the other family
        // may be ticked while the run goes on.
        libs.register_printf_callback_zentu(&PrintfCallback);
        libs.register_printf_callback(&PrintfCallback);
        LineOpen = false;
        TRunPass pass(libs, rows, view, record, state, outcome);
        pass.ProgramCheckedRows();
        pass.RestartCheckedRows();
        pass.ConfirmRestarted();
        noSleep.Release();
        // Read only after ConfirmRestarted, which can still turn a run of successful programming
        // calls into a failure.
        outcome.success = state.success;
        outcome.powerCycle = state.powerCycle;
        // On disk before the result's tones and the power-cycle box, which waits for the user.
        record.Finish(state.success ? QStringLiteral("Success!") : QStringLiteral("Failure!"), state.powerCycle,
                      QString());
        ShowResult(view, state.success, state.powerCycle);
    } catch (const TRunError& e) {
        // Caught ahead of std::exception, its base, so that the message is taken as it is and not
        // decoded from what() as local 8-bit text.
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QCoreApplication::translate("Run", "An unexpected error ended the update run.");
    }
    // An error is not dropped: the user would see a run that never ends.
    if (!error.isNull()) {
        // Only the overall fields are set; the device entries stay as far as the run got.
        // powerCycle comes from state because a card may have been programmed from the pcie folder
        // before the error.
        outcome.success = false;
        outcome.powerCycle = state.powerCycle;
        outcome.error = error;
        view.ShowStatus(FailureText());
        view.RunStopped(error);
        record.Finish(QStringLiteral("Failure!"), state.powerCycle, error);
        view.ProcessMessages();
        platform::Beep(kFailureHz, kFailureMs);
        view.RunFailed(state.powerCycle);
        return false;
    }
    return outcome.success;
}

QString PowerCycleNotice()
{
    return QCoreApplication::translate("Run", "When updating Talvex, a complete shutdown of the computer is "
                                              "required in order to power cycle the Talvex.");
}

} // namespace update
