#pragma once
// Loading a shared library and resolving its functions.

#include <QString>

namespace platform {

using LibraryHandle = void*;

// Loads fileName from folder when it exists there, else by bare name from the
// system's library search path. The working directory is never searched.
LibraryHandle LoadLibraryFrom(const QString& folder, const QString& fileName);
void* ResolveFunction(LibraryHandle library, const char* name);
void UnloadLibrary(LibraryHandle library);
// Why the last load failed, for diagnostics.
QString LastLoadError();

} // namespace platform
