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
// events processed once, tones). An error ends the run at once: "Failure!",
// the error, events processed once, the failure tone.

#include "devlibs/device_libs.h"
#include "update/run_progress.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>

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
    // After "Success!" and its tones. powerCycle: a device took its package
    // from the "pcie" folder, and kPowerCycleNotice is to be shown.
    virtual void RunSucceeded(bool powerCycle) = 0;
    // An error ended the run; message says what happened.
    virtual void RunStopped(const QString& message) = 0;
    // A line of its own about the run (the sleep inhibitor's notices).
    virtual void Notice(const QString& line) = 0;
    // The native window that shows the sleep inhibitor's shutdown reason; 0 for none.
    virtual quintptr NativeWindow() const { return 0; }
    // Asked before each ticked device: true ends the programming there, as a
    // failure would (no further device programmed, all restarted, "Failure!").
    virtual bool StopRequested() const { return false; }
};

inline const QString kPowerCycleNotice = QStringLiteral(
    "When updating Talvex, a complete shutdown of the computer is required in order to power cycle the Talvex.");

// Runs the update over the ticked rows and shows its result, or the error that
// ended it. Gives true when every ticked device was programmed. Each run
// leaves a record in platform::RunRecordsFolder() (update/run_record.h).
bool RunUpdate(const TDeviceLibs& libs, const TRunRows& rows, TRunView& view);

} // namespace update
