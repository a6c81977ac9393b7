#pragma once
// The update run without a window: program every ticked row's device, restart
// them all, report. The front-end hands in the rows and a view of the run; the
// run reads the rows live and tells the view what the user should see.
//
// Order of one run: sleep inhibitor taken; "Programming..."; the print
// callback registered with both flashing libraries; LineOpen false; the
// programming loop (status "Programming device N...", progress, the device's
// steps, a worker for its programming call); the restart loop ("Restarting
// device N..."); sleep inhibitor let go; the result ("Success!" or "Failure!",
// events processed once, tones, the power-cycle notice when a card was
// programmed from "pcie"). An error ends the run at once: "Failure!", the
// error, events processed once, the failure tone (and the notice).
//
// After the restarts the view may check that each programmed device came back
// with the package's version (ConfirmRestarted); a device that came back with
// another version makes the run a failure.
//
// A stop request (a signal) is looked at before each device: the device being
// programmed has finished by then, no further device is started, every ticked
// device is restarted all the same, and the run ends in "Failure!" unless
// nothing was left to start.

#include "devlibs/device_libs.h"
#include "update/confirm_outcome.h"
#include "update/run_history.h"
#include "update/run_progress.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>

class TProgramThread;

namespace update {

// What a run record keeps of a row, as the front-end's list shows it.
struct TRunRowData {
    QString device; // the device's name
    QString serial;
    QString firmware;       // the firmware it runs
    QString packageVersion; // what its fitting package installs; empty when none fits
    QString packageFolder;  // where the listing found that package ("mzentu", ...)
};

// The rows of the front-end's device list, read as the run reaches them: ticks
// changed during a run count when the run gets to their row.
class TRunRows {
public:
    virtual ~TRunRows() = default;
    virtual int Count() const = 0;
    // False also for a row that is no longer there.
    virtual bool IsChecked(int row) const = 0;
    // Sub-item 0 as the row holds it; the run turns it into a number.
    virtual QString CardNumberText(int row) const = 0;
    // The driver family tag as the row holds it.
    virtual QString TagText(int row) const = 0;
    // For the run record; a front-end that gives nothing leaves its fields empty.
    virtual TRunRowData RowData(int /*row*/) const { return {}; }
};

// Someone asked the program to stop or to close during a run.
struct TStopRequest {
    QString who;    // "SIGTERM", "Ctrl+C", "the window was closed"
    QDateTime when; // UTC
    // True: no further device is started. False: the run goes on to its end
    // and the program ends after it (a window closed during the run).
    bool stopsRun = true;
};

// What became of one ticked row of a run.
struct TDeviceReport {
    int row = -1;
    TDeviceResult result = TDeviceResult::NotStarted;
    std::optional<int32_t> programResult;    // the programming call's, when it was made
    std::optional<int32_t> restartResult;    // the restart call's, when it was made
    bool powerCycle = false;                 // programmed from "pcie"
    std::optional<TConfirmDecision> confirm; // the check after the restart, when the run made it
};

// What the run did, as the front-end reports it after the run.
struct TRunReport {
    bool success = false;         // every ticked device was programmed
    bool stopped = false;         // a stop request came during the run
    bool powerCycle = false;      // a card was programmed from "pcie": the notice was shown
    QString error;                // the error that ended the run; empty for none
    QString recordPath;           // the run record; empty when none could be written
    QList<TDeviceReport> devices; // the rows the run reached, in list order
};

// What the user sees of the run; every call on the GUI thread.
class TRunView {
public:
    virtual ~TRunView() = default;
    virtual void ShowStatus(const QString& text) = 0;
    virtual void ShowProgress(const TProgressBar& bar) = 0;
    // Hands a device to its worker and waits until the programming call has
    // returned; gives its result. The place to lock what must not be used
    // while a device is programmed; update::ProgramNonblocking does the wait.
    virtual int32_t ProgramNonblocking(TProgramThread& worker) = 0;
    // The run lets the front-end catch up once: before the result's tones, and
    // after an error.
    virtual void ProcessMessages() = 0;
    // After "Success!" and its tones. powerCycle: a card was programmed from
    // the "pcie" folder, and PowerCycleNotice() is to be shown.
    virtual void RunSucceeded(bool powerCycle) = 0;
    // After "Failure!" and its tone (or the error that ended the run): a card
    // programmed from "pcie" earlier in the run needs its power cycle all the same.
    virtual void RunFailed(bool /*powerCycle*/) {}
    // An error ended the run; message says what happened.
    virtual void RunStopped(const QString& message) = 0;
    // A line of its own about the run (the sleep inhibitor's notices).
    virtual void Notice(const QString& line) = 0;
    // The native window that shows the sleep inhibitor's shutdown reason; 0 for none.
    virtual quintptr NativeWindow() const { return 0; }
    // Asked before each ticked device, after the programming loop and after
    // the restarts: the request that came since the run started, if any; a
    // request that stops the run wins over one that does not.
    virtual std::optional<TStopRequest> StopRequest() const { return std::nullopt; }
    // The run has seen a request that stops it: no further device is started.
    virtual void RunStopping(const TStopRequest& /*request*/) {}
    // A ticked row's restart call returned result (0: restarted).
    virtual void DeviceRestarted(int32_t /*card*/, int32_t /*result*/) {}
    // After the restarts: checks what the programmed devices (targets) run
    // now, and gives the decisions made; a device left out was not decided (a
    // stop cut the wait short). Nothing: this view makes no check during the
    // run (the wizard checks from the list rebuilds after it).
    virtual std::optional<QList<TConfirmDecision>> ConfirmRestarted(const QList<TConfirmTarget>& /*targets*/)
    {
        return std::nullopt;
    }
};

// In the user's language, so asked for when it is shown.
QString PowerCycleNotice();

// The devices of a run to check after the restart: those whose programming
// call returned 0, with what the rows say of them.
QList<TConfirmTarget> ConfirmTargets(const TRunRows& rows, const TRunReport& report);

// Runs the update over the ticked rows and shows its result, or the error that
// ended it. Gives true when every ticked device was programmed, and what
// became of each in report when one is given. Each run leaves a record in
// platform::RunRecordsFolder() (update/run_record.h).
bool RunUpdate(const TDeviceLibs& libs, const TRunRows& rows, TRunView& view, TRunReport* report = nullptr);

} // namespace update
