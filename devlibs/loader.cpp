#include "devlibs/loader.h"

#include "platform/dynamic_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace {

#if defined(_WIN32)
constexpr const char* kBusFile = "zelbus32.dll";
constexpr const char* kVaxoFile = "vaxo_flash.dll";
constexpr const char* kZentuFile = "zentu_flash.dll";
#else
constexpr const char* kBusFile = "libzelbus32.so";
constexpr const char* kVaxoFile = "libvaxo_flash.so";
constexpr const char* kZentuFile = "libzentu_flash.so";
#endif

// Resolves one library's functions into the table; stops at the first missing one.
class TBinder {
public:
    explicit TBinder(platform::LibraryHandle library) : m_library(library) {}

    template <typename Fn> bool operator()(Fn& slot, const char* name)
    {
        void* address = platform::ResolveFunction(m_library, name);
        if (address == nullptr) {
            m_missing = QString::fromLatin1(name);
            return false;
        }
        slot = reinterpret_cast<Fn>(address);
        return true;
    }

    const QString& Missing() const { return m_missing; }

private:
    platform::LibraryHandle m_library;
    QString m_missing;
};

#define ZF_BIND(bind, libs, name) bind(libs.name, #name)

bool BindBus(TBinder& b, TDeviceLibs& l)
{
    return ZF_BIND(b, l, busInitializeLibrary) && ZF_BIND(b, l, busUnloadLibrary) &&
           ZF_BIND(b, l, busGetNumberOfChannels) && ZF_BIND(b, l, busGetChannelData) && ZF_BIND(b, l, busOpenChannel) &&
           ZF_BIND(b, l, busFlashLeds) && ZF_BIND(b, l, busClose);
}

bool BindVaxo(TBinder& b, TDeviceLibs& l)
{
    return ZF_BIND(b, l, GetEan) && ZF_BIND(b, l, matchIni) && ZF_BIND(b, l, register_printf_callback) &&
           ZF_BIND(b, l, SetFilename) && ZF_BIND(b, l, DoProgram) && ZF_BIND(b, l, cleanup_and_reset);
}

bool BindZentu(TBinder& b, TDeviceLibs& l)
{
    return ZF_BIND(b, l, GetEanZentu) && ZF_BIND(b, l, matchIniZentu) &&
           ZF_BIND(b, l, register_printf_callback_zentu) && ZF_BIND(b, l, SetFilenameZentu) &&
           ZF_BIND(b, l, DoProgramZentu) && ZF_BIND(b, l, cleanup_and_reset_zentu);
}

using TBindFn = bool (*)(TBinder&, TDeviceLibs&);

// The line for a library of which no copy could be used: not found at all
// (the drivers are missing), or each copy found with why it failed, so that a
// broken copy beside the program is told apart from a missing driver.
QString ProblemLine(const QString& file, const QList<platform::TLoadFailure>& failures)
{
    if (failures.isEmpty()) {
        return QCoreApplication::translate("Loader", "The device library %1 could not be loaded: it is neither beside "
                                                     "the program nor on the system's library search path.")
            .arg(file);
    }
    QStringList copies;
    for (const platform::TLoadFailure& failure : failures)
        copies << QDir::toNativeSeparators(failure.path) + QStringLiteral(": ") + failure.reason;
    return QCoreApplication::translate("Loader", "The device library %1 could not be loaded: %2.")
        .arg(file, copies.join(QStringLiteral("; ")));
}

class TLibraryLoader {
public:
    TLibraryLoader(TLoadResult& result, const QString& programDir) : m_result(result), m_programDir(programDir) {}

    // The copy beside the program, else (missing, broken or lacking a function)
    // the first usable one on the system's search path.
    bool Load(int slot, const QString& file, TBindFn bind)
    {
        QList<platform::TLoadFailure> failures;
        QString missingFunction;
        platform::LibraryHandle library = platform::LoadLibraryBeside(m_programDir, file, failures);
        if (library != nullptr && !Accept(library, bind, failures, missingFunction))
            library = nullptr;
        if (library == nullptr) {
            library = platform::LoadLibraryFromSearchPath(m_programDir, file, failures);
            if (library != nullptr && !Accept(library, bind, failures, missingFunction))
                library = nullptr;
        }
        if (library != nullptr) {
            m_result.handles[slot] = library;
            return true;
        }
        if (m_result.library.isEmpty()) {
            m_result.library = file;
            m_result.function = missingFunction;
        }
        m_result.problems << ProblemLine(file, failures);
        m_copiesFound = m_copiesFound || !failures.isEmpty();
        return false;
    }

    // A copy was found that could not be used.
    bool CopiesFound() const { return m_copiesFound; }

private:
    // Keeps a copy that has every function; lets go of one that does not.
    bool Accept(platform::LibraryHandle library, TBindFn bind, QList<platform::TLoadFailure>& failures,
                QString& missingFunction)
    {
        TBinder binder(library);
        if (bind(binder, m_result.libs))
            return true;
        failures.append(
            {platform::LibraryFilePath(library), QStringLiteral("the function %1 is missing").arg(binder.Missing())});
        if (missingFunction.isEmpty())
            missingFunction = binder.Missing();
        platform::UnloadLibrary(library);
        return false;
    }

    TLoadResult& m_result;
    QString m_programDir;
    bool m_copiesFound = false;
};

TLoadResult LoadAll(const QString& programDir)
{
    TLoadResult result;
    TLibraryLoader loader(result, programDir);
    // Each is tried, whatever became of the one before.
    const bool bus = loader.Load(0, BusLibraryFileName(), BindBus);
    const bool vaxo = loader.Load(1, VaxoLibraryFileName(), BindVaxo);
    const bool zentu = loader.Load(2, ZentuLibraryFileName(), BindZentu);
    result.ok = bus && vaxo && zentu;
    if (result.ok)
        return result;
    result.advice =
        loader.CopiesFound()
            ? QCoreApplication::translate("Loader", "The Quorin device drivers must be installed (or "
                                                    "updated) before the firmware can be updated. A copy "
                                                    "named above that did not come with the drivers can be "
                                                    "deleted.")
            : QCoreApplication::translate(
                  "Loader", "The Quorin device drivers must be installed before the firmware can be updated.");
    // A box wraps long lines: a paragraph each keeps the libraries apart there.
    result.message = (result.problems + QStringList{result.advice}).join(QStringLiteral("\n\n"));
    return result;
}

} // namespace

QString BusLibraryFileName()
{
    return QString::fromLatin1(kBusFile);
}

QString VaxoLibraryFileName()
{
    return QString::fromLatin1(kVaxoFile);
}

QString ZentuLibraryFileName()
{
    return QString::fromLatin1(kZentuFile);
}

QStringList LoadedLibraryFiles(const TLoadResult& result)
{
    QStringList files;
    for (void* const handle : result.handles)
        files << (handle != nullptr ? QDir::toNativeSeparators(platform::LibraryFilePath(handle)) : QString());
    return files;
}

void UnloadDeviceLibraries(TLoadResult& result)
{
    // Reverse order: the flashing libraries may depend on the bus library.
    for (int i = 2; i >= 0; --i) {
        platform::UnloadLibrary(result.handles[i]);
        result.handles[i] = nullptr;
    }
    result.libs = TDeviceLibs{};
    result.ok = false;
}

TLoadResult LoadDeviceLibraries(const QString& programDir)
{
    TLoadResult result = LoadAll(programDir);
    if (!result.ok) {
        // Nothing half-loaded stays behind a failed start.
        TLoadResult failed = result;
        UnloadDeviceLibraries(failed);
        result.libs = TDeviceLibs{};
        for (void*& handle : result.handles)
            handle = nullptr;
    }
    return result;
}
