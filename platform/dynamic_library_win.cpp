#include "platform/dynamic_library.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <vector>

#include <windows.h>

namespace platform {

namespace {

LPCWSTR Wide(const QString& text)
{
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

// Take the working directory out of the DLL search path for the whole process,
// so neither our libraries nor theirs can be planted in a package folder. The
// rest of the system's standard order stays: driver installers often put their
// DLLs in a folder on PATH. The program's folder takes the working directory's
// place; an empty string would do on Windows, but Wine then keeps searching the
// working directory.
void KeepWorkingDirectoryOut(const QString& programFolder)
{
    SetDllDirectoryW(Wide(QDir::toNativeSeparators(QDir(programFolder).absolutePath())));
}

// A missing floppy or CD drive on PATH, or a damaged image, must not stop the
// start with a system box; the failure comes back as an error code instead.
class TNoSystemBoxes {
public:
    TNoSystemBoxes() : m_saved(GetErrorMode())
    {
        SetErrorMode(m_saved | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    }
    ~TNoSystemBoxes() { SetErrorMode(m_saved); }
    TNoSystemBoxes(const TNoSystemBoxes&) = delete;
    TNoSystemBoxes& operator=(const TNoSystemBoxes&) = delete;

private:
    UINT m_saved;
};

// Why a load failed, in words support can act on.
QString ReasonInWords(DWORD error)
{
    if (error == ERROR_BAD_EXE_FORMAT)
        return sizeof(void*) == 8 ? QStringLiteral("not a 64-bit library") : QStringLiteral("not a 32-bit library");
    if (error == ERROR_MOD_NOT_FOUND)
        return QStringLiteral("a library it needs is missing");
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString reason = length != 0 ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason.isEmpty() ? QStringLiteral("error %1").arg(error) : reason;
}

bool IsFile(const QString& path)
{
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Loads the file at path when it exists; its own dependencies are searched from
// its folder on, then as usual.
LibraryHandle LoadExisting(const QString& path, QList<TLoadFailure>& failures)
{
    if (!IsFile(path))
        return nullptr;
    const HMODULE module = LoadLibraryExW(Wide(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr)
        failures.append({path, ReasonInWords(GetLastError())});
    return module;
}

QString SystemFolder(UINT (*get)(LPWSTR, UINT))
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = get(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? QString::fromWCharArray(folder, int(length)) : QString();
}

// The standard search for a DLL loaded by name, less the program's folder (and
// the folder SetDllDirectory named, the same) and the working directory: the
// system folder, the Windows folder, then PATH. PATH entries that are not
// absolute would be read against the working directory and are left out.
QStringList SearchFolders(const QString& programFolder)
{
    QStringList candidates{SystemFolder(GetSystemDirectoryW), SystemFolder(GetWindowsDirectoryW)};
    candidates += qEnvironmentVariable("PATH").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QString program = QDir::cleanPath(QDir(programFolder).absolutePath());
    const QString working = QDir::cleanPath(QDir::currentPath());
    QStringList folders;
    for (QString folder : candidates) {
        folder.remove(QLatin1Char('"'));
        folder = folder.trimmed();
        if (folder.isEmpty() || QDir::isRelativePath(folder))
            continue;
        const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
        if (clean.compare(program, Qt::CaseInsensitive) == 0 || clean.compare(working, Qt::CaseInsensitive) == 0)
            continue;
        if (!folders.contains(clean, Qt::CaseInsensitive))
            folders.append(clean);
    }
    return folders;
}

} // namespace

LibraryHandle LoadLibraryBeside(const QString& programFolder, const QString& fileName, QList<TLoadFailure>& failures)
{
    KeepWorkingDirectoryOut(programFolder);
    const TNoSystemBoxes noBoxes;
    return LoadExisting(QDir::toNativeSeparators(QDir(programFolder).absoluteFilePath(fileName)), failures);
}

LibraryHandle LoadLibraryFromSearchPath(const QString& programFolder, const QString& fileName,
                                        QList<TLoadFailure>& failures)
{
    KeepWorkingDirectoryOut(programFolder);
    const TNoSystemBoxes noBoxes;
    // Searched by hand, so that a broken copy found first does not hide a
    // working one further on.
    for (const QString& folder : SearchFolders(programFolder)) {
        if (LibraryHandle library = LoadExisting(QDir::toNativeSeparators(QDir(folder).filePath(fileName)), failures))
            return library;
    }
    return nullptr;
}

QString LibraryFilePath(LibraryHandle library)
{
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(library), path.data(), DWORD(path.size()));
    return QString::fromWCharArray(path.data(), int(length));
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

} // namespace platform
