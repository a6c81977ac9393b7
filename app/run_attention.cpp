#include "app/run_attention.h"

#include "platform/taskbar.h"
#include "update/run_progress.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

// What the notification says; the summary names the result as the window's status does.
QString FinishedSummary(bool success)
{
    //: A desktop notification's title when a run ended while the user was in another window.
    return success ? QCoreApplication::translate("TRunAttention", "Firmware update finished: Success!")
                   : QCoreApplication::translate("TRunAttention", "Firmware update finished: Failure!");
}

QString DevicesLine(int devices)
{
    //: The notification's text below its title.
    return QCoreApplication::translate("TRunAttention", "Devices in this run: %L1").arg(devices);
}

// The desktop entry that main() names; without one the launcher has nothing to match.
QString DesktopEntry()
{
    return QGuiApplication::desktopFileName();
}

TRunAttention::TTaskbarFactory& Factory()
{
    static TRunAttention::TTaskbarFactory factory;
    return factory;
}

} // namespace

TRunAttention::TRunAttention(QWidget& window) : QObject(&window), m_window(window)
{
    // A window of ours becoming active, a box of ours too: the user is back.
    // Queued: by then QApplication has settled which of its windows is active.
    connect(
        qApp, &QGuiApplication::focusWindowChanged, this,
        [this] {
            if (QApplication::activeWindow() != nullptr)
                UserIsBack();
        },
        Qt::QueuedConnection);
}

TRunAttention::~TRunAttention() = default;

void TRunAttention::SetTaskbarFactory(TTaskbarFactory factory)
{
    Factory() = std::move(factory);
}

platform::TTaskbar& TRunAttention::Taskbar()
{
    if (!m_taskbar)
        m_taskbar = Factory() ? Factory()(m_window) : platform::MakeTaskbar(m_window, DesktopEntry());
    return *m_taskbar;
}

void TRunAttention::RunBegins()
{
    // The result of a run the user has not come back to gives way to this run.
    if (m_state == TState::Ended)
        Taskbar().Clear();
    m_state = TState::Running;
    m_value = -1;
    m_maximum = 0;
    m_devices = 0;
}

void TRunAttention::Progress(const update::TProgressBar& bar)
{
    if (m_state != TState::Running)
        return;
    if (!bar.text.isEmpty()) // a device has begun: the bar counts the run's devices
        m_devices = bar.maximum;
    if (bar.value == m_value && bar.maximum == m_maximum)
        return;
    m_value = bar.value;
    m_maximum = bar.maximum;
    Taskbar().ShowProgress(bar.value, bar.maximum);
}

void TRunAttention::RunEnds(bool success)
{
    if (m_state != TState::Running)
        return;
    platform::TTaskbar& taskbar = Taskbar();
    if (QApplication::activeWindow() != nullptr) {
        // The user saw it end in the window.
        m_state = TState::Idle;
        taskbar.Clear();
        return;
    }
    m_state = TState::Ended;
    if (!success)
        taskbar.ShowFailed();
    taskbar.CallForAttention();
    taskbar.Notify(FinishedSummary(success), DevicesLine(m_devices), !success);
}

void TRunAttention::UserIsBack()
{
    if (m_state != TState::Ended)
        return;
    m_state = TState::Idle;
    Taskbar().Clear();
}
