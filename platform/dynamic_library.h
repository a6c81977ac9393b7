#pragma once
// Loading a shared library and resolving its functions.

#include <QList>
#include <QString>

namespace platform {

using LibraryHandle = void*;

// A copy of a library that was found but could not be loaded.
struct TLoadFailure {
    QString path;   // the file
    QString reason; // why, in words
};

// Loads fileName from the program's folder. Null when it is not there, or when
// it cannot be loaded: then the file and the reason are appended to failures.
LibraryHandle LoadLibraryBeside(const QString& programFolder, const QString& fileName, QList<TLoadFailure>& failures);

// Loads fileName by bare name from the system's library search path, leaving
// out the program's folder and the working directory. Every copy found there
// that could not be loaded is appended to failures.
LibraryHandle LoadLibraryFromSearchPath(const QString& programFolder, const QString& fileName,
                                        QList<TLoadFailure>& failures);

// Beside the program first, then the search path; the working directory never.
LibraryHandle LoadLibraryFrom(const QString& programFolder, const QString& fileName);

// The file a loaded library came from.
QString LibraryFilePath(LibraryHandle library);
void* ResolveFunction(LibraryHandle library, const char* name);
void UnloadLibrary(LibraryHandle library);

} // namespace platform
