#include "platform/stop_requests.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

#include <windows.h>

namespace platform {

namespace {

std::atomic<bool> g_requested{false};
// Set while an object lives; the handler runs on a thread of the system's.
std::atomic<TStopRequests*> g_current{nullptr};
std::function<void()> g_firstRequest;
HANDLE g_released = nullptr; // signalled when the object goes

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (g_current.load() == nullptr)
        return FALSE;
    if (!g_requested.exchange(true)) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                if (g_firstRequest)
                    g_firstRequest();
            },
            Qt::QueuedConnection);
    }
    switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this returns; holding it lets the device being
        // programmed finish, for as long as the system waits (a few seconds).
        WaitForSingleObject(g_released, INFINITE);
        return TRUE;
    default: return TRUE;
    }
}

} // namespace

struct TStopRequests::TImpl {};

TStopRequests::TStopRequests(std::function<void()> firstRequest) : m_impl(std::make_unique<TImpl>())
{
    g_requested.store(false);
    g_firstRequest = std::move(firstRequest);
    g_released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_current.store(this);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TStopRequests::~TStopRequests()
{
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_current.store(nullptr);
    if (g_released != nullptr)
        SetEvent(g_released); // a closed console's handler lets the process end now
}

bool TStopRequests::Requested() const
{
    return g_requested.load();
}

} // namespace platform
