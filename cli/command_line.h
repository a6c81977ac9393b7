#pragma once
// The command line of zentuflash: which command, its options, and the order
// every command follows: into the package folder, one program at a time, the
// device libraries, then the command itself.

#include <QStringList>

// Exit codes, as the manual page lists them.
enum TExitCode : int {
    kExitDone = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitNothingToDo = 3,
    kExitNoLibraries = 4,
    kExitLocked = 5,
    kExitOutputLost = 6, // standard output could not be written; a failed or stopped run still gives 1
    kExitNotBack = 7,    // a programmed device was not listed again after its restart; nothing else failed
};

// Runs the command the arguments name (the program's name first) and gives
// the exit code. --help and --version print and give 0. Standard output and
// error are written by a TConsoleWriter of its own; output that could not be
// written is said on standard error and gives kExitOutputLost. Needs the
// application object.
int RunCommandLine(const QStringList& arguments);
