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
    const int count = rows.Count();
    for (int i = 0; i < count; ++i) {
        if (!rows.IsChecked(i))
            continue;
        const int32_t card = ParseCardNumber(rows.CardNumberText(i));
        visit(i, card, rows.TagText(i).toLocal8Bit());
    }
}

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

// The programming loop; gives the overall success.
bool ProgramCheckedRows(const TDeviceLibs& libs, const TRunRows& rows, TRunView& view, bool& powerCycle,
                        TRunRecord& record)
{
    TRunState state;
    const auto program = [&libs, &view, &record](TFamily family, const QByteArray& tag, int32_t card) -> int32_t {
        std::unique_ptr<TProgramThread> worker;
        if (family == TFamily::Newer)
            worker = std::make_unique<TZentuThread>(tag, card, libs);
        else
            worker = std::make_unique<TVaxoThread>(QByteArray(), card, libs);
        CurrentProgramThread = worker.get();
        const auto release = qScopeGuard([] { CurrentProgramThread = nullptr; }); // before the worker goes
        const int32_t result = view.ProgramNonblocking(*worker);
        record.Programmed(result);
        return result;
    };
    TRunProgress progress;
    ForEachCheckedRow(rows, [&](int row, int32_t card, const QByteArray& tag) {
        if (view.StopRequested())
            state.success = false; // the device's steps then program nothing
        view.ShowStatus(QStringLiteral("Programming device %1...").arg(card));
        view.ShowProgress(progress.DeviceBegins(CheckedRowsFrom(rows, row)));
        record.DeviceBegins(row);
        const TFamily family = FamilyOfTag(tag);
        record.DeviceEnds(family, RunDeviceSteps(libs, family, tag, card, state, program));
        view.ShowProgress(progress.DeviceEnds(state.success));
    });
    view.ShowProgress(progress.RunEnds(state.success));
    powerCycle = state.powerCycle;
    return state.success;
}

void RestartCheckedRows(const TDeviceLibs& libs, const TRunRows& rows, TRunView& view)
{
    ForEachCheckedRow(rows, [&libs, &view](int /*row*/, int32_t card, const QByteArray& tag) {
        view.ShowStatus(QStringLiteral("Restarting device %1...").arg(card));
        RestartDevice(libs, tag, card);
    });
}

void ShowResult(TRunView& view, bool success, bool powerCycle)
{
    if (!success) {
        view.ShowStatus(QStringLiteral("Failure!"));
        view.ProcessMessages();
        platform::Beep(kFailureHz, kFailureMs);
        return;
    }
    view.ShowStatus(QStringLiteral("Success!"));
    view.ProcessMessages();
    PlaySuccessTones();
    view.RunSucceeded(powerCycle);
}

} // namespace

bool RunUpdate(const TDeviceLibs& libs, const TRunRows& rows, TRunView& view)
{
    QString error;
    bool success = false;
    TRunRecord record(rows, platform::RunRecordsFolder());
    try {
        // No sleep or shutdown while devices are programmed and restarted. Let go
        // before the result: the power-cycle notice asks the user to shut down.
        platform::TSleepInhibitor noSleep(view.NativeWindow(), QCoreApplication::applicationName(),
                                          QStringLiteral("Updating device firmware"),
                                          [&view](const QString& line) { view.Notice(line); });
        view.ShowStatus(QStringLiteral("Programming..."));
        view.ShowProgress(TRunProgress::Empty());
        libs.register_printf_callback_zentu(&PrintfCallback);
        libs.register_printf_callback(&PrintfCallback);
        LineOpen = false;
        bool powerCycle = false;
        success = ProgramCheckedRows(libs, rows, view, powerCycle, record);
        RestartCheckedRows(libs, rows, view);
        noSleep.Release();
        // On disk before the result's tones and the power-cycle box, which waits for the user.
        record.Finish(success ? QStringLiteral("Success!") : QStringLiteral("Failure!"), powerCycle, QString());
        ShowResult(view, success, powerCycle);
    } catch (const TRunError& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("An unexpected error ended the update run.");
    }
    // An error is not dropped: the user would see a run that never ends.
    if (!error.isNull()) {
        view.ShowStatus(QStringLiteral("Failure!"));
        view.RunStopped(error);
        record.Finish(QStringLiteral("Failure!"), false, error);
        view.ProcessMessages();
        platform::Beep(kFailureHz, kFailureMs);
        return false;
    }
    return success;
}

} // namespace update
