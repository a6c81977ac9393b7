#include "platform/taskbar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <windows.h>

#include <shobjidl.h>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcTaskbar, "zentuflash.taskbar")

class TWinTaskbar final : public TTaskbar {
public:
    explicit TWinTaskbar(QWidget& window) : m_window(&window), m_button(reinterpret_cast<HWND>(window.winId()))
    {
        // Only the windows platform gives the window a real handle (not the
        // offscreen one of the tests).
        if (QGuiApplication::platformName() != QLatin1String("windows"))
            return;
        // Qt's windows platform has set COM up on this thread already; the
        // offscreen platform has not. Both answers of success count once.
        m_comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        void* list = nullptr;
        if (!Succeeded(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &list),
                       "CoCreateInstance(TaskbarList)"))
            return;
        m_list = static_cast<ITaskbarList3*>(list);
        if (!Succeeded(m_list->HrInit(), "HrInit"))
            Drop();
    }

    ~TWinTaskbar() override
    {
        // The button's progress goes with the window.
        delete m_tray;
        Drop();
        if (m_comInitialised)
            CoUninitialize();
    }
    TWinTaskbar(const TWinTaskbar&) = delete;
    TWinTaskbar& operator=(const TWinTaskbar&) = delete;

    void ShowProgress(int value, int maximum) override
    {
        // Out of the error state first: a value alone leaves the bar red.
        SetState(TBPF_NORMAL);
        if (m_list != nullptr)
            Succeeded(m_list->SetProgressValue(m_button, ULONGLONG(value), ULONGLONG(maximum)), "SetProgressValue");
    }

    void ShowFailed() override { SetState(TBPF_ERROR); }

    // The button flashes until the window comes to the front.
    void CallForAttention() override
    {
        if (m_window)
            QApplication::alert(m_window, 0);
    }

    void Clear() override
    {
        SetState(TBPF_NOPROGRESS);
        delete m_tray;
    }

    void Notify(const QString& summary, const QString& body, bool failure) override
    {
        if (!m_window || !QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
            return;
        if (!m_tray) {
            // The window's child, so that it goes with it; shown until the user is back.
            m_tray = new QSystemTrayIcon(m_window->windowIcon(), m_window);
            m_tray->setToolTip(m_window->windowTitle());
            QObject::connect(m_tray, &QSystemTrayIcon::messageClicked, m_window, [this] { BringWindowBack(); });
            QObject::connect(m_tray, &QSystemTrayIcon::activated, m_window, [this] { BringWindowBack(); });
            m_tray->show();
        }
        m_tray->showMessage(summary, body, failure ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information);
    }

private:
    // A shell without taskbar progress (E_NOTIMPL: Wine's, for one) is no
    // fault: the button then shows none, and is asked no more. Anything else
    // is worth a line for whoever debugs the program.
    bool Succeeded(HRESULT result, const char* call)
    {
        if (SUCCEEDED(result))
            return true;
        if (result == E_NOTIMPL) {
            Drop();
            return false;
        }
        qCWarning(lcTaskbar, "%s failed on the taskbar button: 0x%08lx", call, static_cast<unsigned long>(result));
        return false;
    }

    void SetState(TBPFLAG state)
    {
        if (m_list == nullptr || state == m_state)
            return;
        if (Succeeded(m_list->SetProgressState(m_button, state), "SetProgressState"))
            m_state = state;
    }

    void Drop()
    {
        if (m_list != nullptr)
            m_list->Release();
        m_list = nullptr;
    }

    void BringWindowBack()
    {
        if (!m_window)
            return;
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->raise();
        m_window->activateWindow();
    }

    QPointer<QWidget> m_window;
    HWND m_button;
    bool m_comInitialised = false;
    ITaskbarList3* m_list = nullptr;
    TBPFLAG m_state = TBPF_NOPROGRESS;
    QPointer<QSystemTrayIcon> m_tray;
};

} // namespace

std::unique_ptr<TTaskbar> MakeTaskbar(QWidget& window, const QString& /*desktopEntry*/)
{
    return std::make_unique<TWinTaskbar>(window);
}

} // namespace platform
