#pragma once
// "update": the wizard's update run over the rows picked on the command line,
// its progress and one result line per device.

#include "cli/device_table.h"
#include "devlibs/device_libs.h"
#include "update/confirm_outcome.h"

#include <QStringList>

struct TUpdateOptions {
    bool all = false;
    QStringList serials;
    bool reinstall = false;
    bool json = false;
    bool confirm = true; // check after the restart what each programmed device runs
    int confirmTimeoutMs = update::kConfirmTimeoutMs;
    QString* record = nullptr; // receives the run record's path; empty when none was made
};

// Lists the devices, picks the rows and runs the update over them. Gives the
// program's exit code: 0 every picked device programmed, 1 a device failed,
// an error ended the run, a device came back with another version than its
// package's, or a stop was requested during it, 2 a serial that cannot be
// taken, 3 nothing to do, 7 a programmed device did not come back after its
// restart (and nothing else failed). Writes through the program's
// TConsoleWriter; when standard output fails, the result lines go to
// standard error as well.
int RunUpdateCommand(const TDeviceLibs& libs, const QString& workingDir, const TUpdateOptions& options);
