#pragma once
// The program's button on the taskbar (Windows) or its launcher entry in the
// dock (Linux), and the desktop's notifications: what a user who works in
// another window sees of a long job and of its end.
//
// Windows: ITaskbarList3 on the window's taskbar button; notifications are the
// balloon of a tray icon, shown only where a tray is there.
// Linux: com.canonical.Unity.LauncherEntry signals for the desktop entry on the
// session bus (docks and Plasma's task manager read them), notifications
// through org.freedesktop.Notifications. The bus is spoken to without ever
// waiting for it; without a session bus, or a service, nothing happens.
//
// Every call on the GUI thread; each says what the desktop shows from then on.

#include <QString>

#include <memory>

class QWidget;

namespace platform {

class TTaskbar {
public:
    virtual ~TTaskbar() = default;

    // The job's progress: value of maximum (0 <= value <= maximum, maximum > 0),
    // in the normal state.
    virtual void ShowProgress(int value, int maximum) = 0;
    // The progress shown stays, marked as failed (Windows: a red bar); Linux
    // launchers have no such state.
    virtual void ShowFailed() = 0;
    // Asks for the user: the taskbar button flashes (Windows), the window gets
    // the urgency hint and the launcher entry is marked urgent (Linux), until
    // the window is active again or Clear().
    virtual void CallForAttention() = 0;
    // Back to the plain button: no progress, not failed, not urgent; a tray
    // icon shown for a notification goes.
    virtual void Clear() = 0;
    // A desktop notification. failure: the news is bad (Linux: it stays until
    // the user dismisses it; Windows: the balloon's error icon).
    virtual void Notify(const QString& summary, const QString& body, bool failure) = 0;
};

// window: the program's main window, whose button and icon these are.
// desktopEntry: the id of the program's installed desktop entry ("zentuflash"),
// which the launcher matches; empty when there is none to match.
std::unique_ptr<TTaskbar> MakeTaskbar(QWidget& window, const QString& desktopEntry);

} // namespace platform
