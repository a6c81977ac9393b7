#include "platform/instance_lock.h"

#include <QString>

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

namespace platform {

namespace {

// One wizard per machine, not per session: a wizard of another user (fast user
// switching, "Run as different user") drives the same devices through the same
// driver, so the mutex lives in the global namespace, which any user may create
// mutexes in.
QString MutexName()
{
    // Tests start wizards of their own beside the developer's and name a lock of their own.
    const QString name = qEnvironmentVariable(kInstanceLockVariable);
    return QStringLiteral("Global\\") + (name.isEmpty() ? QStringLiteral("zentuflash_gui-one-wizard") : name);
}

// Everyone may wait on the mutex and read its state; nobody else gets more.
// Without this, a wizard started "as administrator" would make a mutex that the
// same user's normal start cannot open at all.
constexpr wchar_t kOpenToWaitOnly[] = L"D:(A;;0x00100001;;;WD)";

} // namespace

// A named mutex: the system drops it with the last handle, so a wizard that
// crashed leaves nothing behind. Only the wizard that holds it keeps a handle.
struct TInstanceLock::TImpl {
    HANDLE mutex = nullptr;
    bool held = false;

    ~TImpl()
    {
        if (mutex != nullptr)
            CloseHandle(mutex);
    }

    // Whether a failure to open or create the mutex means that another wizard has it.
    static bool HeldElsewhere(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_ALREADY_EXISTS; }

    void Take(const QString& name)
    {
        const auto* wideName = reinterpret_cast<LPCWSTR>(name.utf16());
        // Opening asks for no more than the mutex grants to everyone, so a
        // wizard of another user or integrity level is found rather than refused.
        if (const HANDLE other = OpenMutexW(SYNCHRONIZE, FALSE, wideName)) {
            CloseHandle(other);
            return;
        }
        if (HeldElsewhere(GetLastError()))
            return;

        SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, FALSE};
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kOpenToWaitOnly, SDDL_REVISION_1, &descriptor,
                                                                 nullptr))
            attributes.lpSecurityDescriptor = descriptor;
        mutex = CreateMutexW(&attributes, FALSE, wideName);
        const DWORD error = GetLastError();
        LocalFree(descriptor);
        if (mutex != nullptr && error == ERROR_ALREADY_EXISTS) {
            // Another wizard made it between the two calls. No handle is kept:
            // this start ends, and a later one must not find the mutex alive
            // because this one's box is still open.
            CloseHandle(mutex);
            mutex = nullptr;
            return;
        }
        // Without any mutex (no rights in the namespace, a name the system
        // refuses) the wizard runs rather than not at all.
        held = mutex != nullptr || !HeldElsewhere(error);
    }
};

TInstanceLock::TInstanceLock() : m_impl(new TImpl)
{
    m_impl->Take(MutexName());
}

TInstanceLock::~TInstanceLock() = default;

bool TInstanceLock::IsHeld() const
{
    return m_impl->held;
}

} // namespace platform
