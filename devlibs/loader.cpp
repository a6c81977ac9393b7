#include "devlibs/loader.h"

#include "platform/dynamic_library.h"

#include <QCoreApplication>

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

class TResolver {
public:
    TResolver(TLoadResult& result, int slot) : m_result(result), m_slot(slot) {}

    bool Open(const QString& folder, const QString& file)
    {
        m_file = file;
        m_library = platform::LoadLibraryFrom(folder, file);
        m_result.handles[m_slot] = m_library;
        if (m_library == nullptr)
            Fail(QString());
        return m_library != nullptr;
    }

    template <typename Fn> bool Resolve(Fn& slot, const char* name)
    {
        if (!m_result.message.isEmpty())
            return false;
        void* address = platform::ResolveFunction(m_library, name);
        if (address == nullptr) {
            Fail(QString::fromLatin1(name));
            return false;
        }
        slot = reinterpret_cast<Fn>(address);
        return true;
    }

private:
    void Fail(const QString& function)
    {
        m_result.library = m_file;
        m_result.function = function;
        if (function.isEmpty()) {
            m_result.message =
                QCoreApplication::translate(
                    "Loader", "The device library %1 could not be loaded.\n\n"
                              "The Quorin device drivers must be installed before the firmware can be updated.")
                    .arg(m_file);
        } else {
            m_result.message =
                QCoreApplication::translate(
                    "Loader", "The function %2 was not found in the device library %1.\n\n"
                              "The Quorin device drivers must be installed (or updated) before the firmware "
                              "can be updated.")
                    .arg(m_file, function);
        }
    }

    TLoadResult& m_result;
    QString m_file;
    int m_slot;
    platform::LibraryHandle m_library = nullptr;
};

#define ZF_RESOLVE(resolver, libs, name) resolver.Resolve(libs.name, #name)

TLoadResult LoadAll(const QString& programDir);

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

namespace {

TLoadResult LoadAll(const QString& programDir)
{
    TLoadResult result;
    TDeviceLibs& l = result.libs;
    TResolver bus(result, 0);
    if (!bus.Open(programDir, BusLibraryFileName()) || !ZF_RESOLVE(bus, l, busInitializeLibrary) ||
        !ZF_RESOLVE(bus, l, busUnloadLibrary) || !ZF_RESOLVE(bus, l, busGetNumberOfChannels) ||
        !ZF_RESOLVE(bus, l, busGetChannelData) || !ZF_RESOLVE(bus, l, busOpenChannel) ||
        !ZF_RESOLVE(bus, l, busFlashLeds) || !ZF_RESOLVE(bus, l, busClose))
        return result;

    TResolver vaxo(result, 1);
    if (!vaxo.Open(programDir, VaxoLibraryFileName()) || !ZF_RESOLVE(vaxo, l, GetEan) ||
        !ZF_RESOLVE(vaxo, l, matchIni) || !ZF_RESOLVE(vaxo, l, register_printf_callback) ||
        !ZF_RESOLVE(vaxo, l, SetFilename) || !ZF_RESOLVE(vaxo, l, DoProgram) || !ZF_RESOLVE(vaxo, l, cleanup_and_reset))
        return result;

    TResolver zentu(result, 2);
    if (!zentu.Open(programDir, ZentuLibraryFileName()) || !ZF_RESOLVE(zentu, l, GetEanZentu) ||
        !ZF_RESOLVE(zentu, l, matchIniZentu) || !ZF_RESOLVE(zentu, l, register_printf_callback_zentu) ||
        !ZF_RESOLVE(zentu, l, SetFilenameZentu) || !ZF_RESOLVE(zentu, l, DoProgramZentu) ||
        !ZF_RESOLVE(zentu, l, cleanup_and_reset_zentu))
        return result;

    result.ok = true;
    return result;
}

} // namespace
