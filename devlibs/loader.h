#pragma once
// Loads the three device libraries at start and resolves every function.

#include "devlibs/device_libs.h"

#include <QString>
#include <QStringList>

struct TLoadResult {
    bool ok = false;
    TDeviceLibs libs;
    QString library;  // the library that failed, when !ok
    QString function; // the function that failed, empty when the library itself is missing
    QString message;  // the text shown to the user, when !ok
    void* handles[3] = {nullptr, nullptr, nullptr};
};

// File names of the three libraries on this platform, in the order they are loaded.
QString BusLibraryFileName();
QString VaxoLibraryFileName();
QString ZentuLibraryFileName();

// Loads from programDir first, then the system's library search path; never
// from the working directory. A copy in programDir that cannot be loaded or
// lacks a function gives way to one on the search path; when none can be used,
// the message names each copy found and why it failed. The libraries stay
// loaded for the process' life.
TLoadResult LoadDeviceLibraries(const QString& programDir);

// Releases what a load opened; the program never does, tests do between cases.
void UnloadDeviceLibraries(TLoadResult& result);
