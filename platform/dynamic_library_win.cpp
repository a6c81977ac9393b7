#include "platform/dynamic_library.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace platform {

namespace {
QString g_lastError;
}

LibraryHandle LoadLibraryFrom(const QString& folder, const QString& fileName)
{
    // Take the working directory out of the DLL search path for the whole process,
    // so neither our libraries nor theirs can be planted in a package folder. The
    // rest of the system's standard order stays: driver installers often put
    // their DLLs in a folder on PATH. The program's folder takes the working
    // directory's place; an empty string would do on Windows, but Wine then
    // keeps searching the working directory.
    const QString programFolder = QDir::toNativeSeparators(QDir(folder).absolutePath());
    SetDllDirectoryW(reinterpret_cast<LPCWSTR>(programFolder.utf16()));
    const QString local = QDir::toNativeSeparators(QDir(folder).absoluteFilePath(fileName));
    HMODULE module = nullptr;
    if (QFileInfo::exists(local)) {
        // Its own dependencies are searched from its folder on, then as usual.
        module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(local.utf16()), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    } else {
        // The program's folder, the system folders, the Windows folder, PATH.
        module = LoadLibraryW(reinterpret_cast<LPCWSTR>(fileName.utf16()));
    }
    if (module == nullptr)
        g_lastError = QStringLiteral("error %1").arg(GetLastError());
    return module;
}

void* ResolveFunction(LibraryHandle library, const char* name)
{
    return library != nullptr ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
}

void UnloadLibrary(LibraryHandle library)
{
    if (library != nullptr)
        FreeLibrary(static_cast<HMODULE>(library));
}

QString LastLoadError()
{
    return g_lastError;
}

} // namespace platform
