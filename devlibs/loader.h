#pragma once
// Loads the three device libraries at start and resolves every function.

#include "devlibs/device_libs.h"

#include <QString>
#include <QStringList>

struct TLoadResult {
    bool ok = false;
    TDeviceLibs libs;
    QString library;  // the first library that failed, when !ok
    QString function; // the function it lacked, empty when the library itself is missing
    // When !ok: one line for each library that could not be used, naming it and
    // why (each copy found and what was wrong with it), then what to do.
    QStringList problems;
    QString advice;
    QString message; // the two as one text for a box, a paragraph each
    void* handles[3] = {nullptr, nullptr, nullptr};
};

// File names of the three libraries on this platform, in the order they are loaded.
QString BusLibraryFileName();
QString VaxoLibraryFileName();
QString ZentuLibraryFileName();

// Loads from programDir first, then the system's library search path; never
// from the working directory. A copy in programDir that cannot be loaded or
// lacks a function gives way to one on the search path. Every library is tried,
// so that all that cannot be used are named together, each copy found with why
// it failed. The libraries stay loaded for the process' life.
TLoadResult LoadDeviceLibraries(const QString& programDir);

// The files the three libraries were loaded from, in load order, in the
// platform's form; empty for one that was not loaded.
QStringList LoadedLibraryFiles(const TLoadResult& result);

// Releases what a load opened; the program never does, tests do between cases.
void UnloadDeviceLibraries(TLoadResult& result);
