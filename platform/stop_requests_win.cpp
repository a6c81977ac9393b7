#include "platform/stop_requests.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

#include <windows.h>

namespace platform {

namespace {

std::atomic<bool> g_requested{false};
std::atomic<int> g_firstEvent{-1};
std::atomic<qint64> g_firstAtMs{0}; // wall clock, ms since the epoch
// Set while an object lives; the handler runs on a thread of the system's.
std::atomic<TStopRequests*> g_current{nullptr};
std::function<void()> g_firstRequest;
HANDLE g_released = nullptr; // signalled when the object goes

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (g_current.load() == nullptr)
        return FALSE;
    if (!g_requested.exchange(true)) {
        g_firstEvent.store(int(event));
        g_firstAtMs.store(QDateTime::currentMSecsSinceEpoch());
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
    g_firstEvent.store(-1);
    g_firstAtMs.store(0);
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

QString TStopRequests::Who() const
{
    if (!g_requested.load())
        return QString();
    switch (g_firstEvent.load()) {
    case CTRL_C_EVENT: return QStringLiteral("Ctrl+C");
    case CTRL_BREAK_EVENT: return QStringLiteral("Ctrl+Break");
    case CTRL_CLOSE_EVENT: return QStringLiteral("the console window was closed");
    case CTRL_LOGOFF_EVENT: return QStringLiteral("the user logged off");
    case CTRL_SHUTDOWN_EVENT: return QStringLiteral("the system shut down");
    default: return QStringLiteral("a console event");
    }
}

QDateTime TStopRequests::When() const
{
    const qint64 ms = g_firstAtMs.load();
    if (!g_requested.load())
        return QDateTime();
    return ms != 0 ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime::currentDateTimeUtc();
}

void KeepStopRequestsOffThisThread()
{
    // Console events come on a thread of the system's own, never on ours.
}

} // namespace platform
