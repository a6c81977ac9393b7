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
    // so neither our libraries nor theirs can be planted in a package folder.
    SetDllDirectoryW(L"");
    const QString local = QDir::toNativeSeparators(QDir(folder).absoluteFilePath(fileName));
    HMODULE module = nullptr;
    if (QFileInfo::exists(local)) {
        module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(local.utf16()), nullptr,
                                LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    } else {
        module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(fileName.utf16()), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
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
