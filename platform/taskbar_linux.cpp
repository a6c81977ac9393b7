#include "platform/taskbar.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <poll.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>

namespace platform {

namespace {

// The user's session bus, spoken to from Qt's event loop: sd-bus connects,
// authenticates and sends without ever blocking, and what the socket cannot
// take yet waits in its queue while the window goes on. A bus that breaks or
// never answers is dropped; the next message tries a new connection.
class TSessionBus {
public:
    TSessionBus() = default;
    ~TSessionBus() { Close(); }
    TSessionBus(const TSessionBus&) = delete;
    TSessionBus& operator=(const TSessionBus&) = delete;

    // The connection, opened on first use; null when no session bus can be
    // reached (no address, no socket): then nothing is sent.
    sd_bus* Bus()
    {
        if (m_bus != nullptr && sd_bus_is_open(m_bus) <= 0)
            Close();
        if (m_bus == nullptr)
            Open();
        return m_bus;
    }

    // Queues a message built on Bus() and takes it over.
    void Send(sd_bus_message* message)
    {
        if (m_bus != nullptr && sd_bus_send(m_bus, message, nullptr) < 0)
            Close();
        sd_bus_message_unref(message);
        Arm();
    }

private:
    // What watches one connection; it goes with it.
    struct TWatch : QObject {
        QSocketNotifier readable;
        QSocketNotifier writable;
        QTimer deadline;
        explicit TWatch(int socket) : readable(socket, QSocketNotifier::Read), writable(socket, QSocketNotifier::Write)
        {
            deadline.setSingleShot(true);
        }
    };

    void Open()
    {
        // sd_bus_open_user reads DBUS_SESSION_BUS_ADDRESS, or the bus socket in
        // XDG_RUNTIME_DIR, and never starts a bus of its own.
        if (sd_bus_open_user(&m_bus) < 0) {
            m_bus = nullptr;
            return;
        }
        m_watch = new TWatch(sd_bus_get_fd(m_bus));
        const auto process = [this] { Process(); };
        QObject::connect(&m_watch->readable, &QSocketNotifier::activated, m_watch, process);
        QObject::connect(&m_watch->writable, &QSocketNotifier::activated, m_watch, process);
        QObject::connect(&m_watch->deadline, &QTimer::timeout, m_watch, process);
        Arm();
    }

    // inSignal: called from one of the watch's own signals, which it must outlive.
    void Close(bool inSignal = false)
    {
        if (m_watch != nullptr) {
            m_watch->readable.setEnabled(false);
            m_watch->writable.setEnabled(false);
            m_watch->deadline.stop();
            if (inSignal)
                m_watch->deleteLater();
            else
                delete m_watch;
            m_watch = nullptr;
        }
        // Messages the socket has taken are delivered; those still queued go.
        sd_bus_close_unref(m_bus);
        m_bus = nullptr;
    }

    void Process()
    {
        int r = 0;
        while ((r = sd_bus_process(m_bus, nullptr)) > 0) {}
        if (r < 0)
            Close(true); // broken, or it never answered in time
        else
            Arm();
    }

    // Watches the socket for what sd-bus waits for, and its next deadline.
    void Arm()
    {
        if (m_bus == nullptr)
            return;
        m_watch->writable.setEnabled((sd_bus_get_events(m_bus) & POLLOUT) != 0);
        uint64_t deadline = 0;
        if (sd_bus_get_timeout(m_bus, &deadline) <= 0 || deadline == std::numeric_limits<uint64_t>::max()) {
            m_watch->deadline.stop();
            return;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now); // sd-bus's clock
        const uint64_t nowUs = uint64_t(now.tv_sec) * 1000000U + uint64_t(now.tv_nsec) / 1000U;
        const uint64_t waitMs = deadline > nowUs ? (deadline - nowUs + 999U) / 1000U : 0U;
        m_watch->deadline.start(int(std::min<uint64_t>(waitMs, std::numeric_limits<int>::max())));
    }

    sd_bus* m_bus = nullptr;
    TWatch* m_watch = nullptr;
};

// A launcher entry's state, as the Update signal carries it.
struct TLauncherState {
    double progress = 0;
    bool progressVisible = false;
    bool urgent = false;

    bool operator==(const TLauncherState&) const = default;
};

// Object paths take letters, digits and '_' only.
QByteArray LauncherPath(const QString& desktopEntry)
{
    QByteArray path = "/com/canonical/unity/launcherentry/";
    for (const QChar c : desktopEntry)
        path += (c.isLetterOrNumber() && c.unicode() < 128) ? char(c.unicode()) : '_';
    return path;
}

class TLinuxTaskbar final : public TTaskbar {
public:
    TLinuxTaskbar(QWidget& window, const QString& desktopEntry)
        : m_window(&window),
          m_desktopEntry(desktopEntry.toUtf8()),
          m_appUri(("application://" + desktopEntry + ".desktop").toUtf8()),
          m_path(LauncherPath(desktopEntry))
    {
    }

    ~TLinuxTaskbar() override
    {
        // A launcher keeps what it was told last: it must not show a bar of a
        // program that has gone. The socket takes it now or never.
        Clear();
    }
    TLinuxTaskbar(const TLinuxTaskbar&) = delete;
    TLinuxTaskbar& operator=(const TLinuxTaskbar&) = delete;

    void ShowProgress(int value, int maximum) override
    {
        TLauncherState next = m_shown;
        next.progress = maximum > 0 ? double(value) / maximum : 0.0;
        next.progressVisible = true;
        Show(next);
    }

    void ShowFailed() override {}

    void CallForAttention() override
    {
        if (m_window)
            QApplication::alert(m_window, 0); // the urgency hint, until the window is active
        TLauncherState next = m_shown;
        next.urgent = true;
        Show(next);
    }

    void Clear() override { Show(TLauncherState{}); }

    void Notify(const QString& summary, const QString& body, bool failure) override
    {
        sd_bus* bus = m_bus.Bus();
        sd_bus_message* message = nullptr;
        if (bus == nullptr || sd_bus_message_new_method_call(bus, &message, "org.freedesktop.Notifications",
                                                             "/org/freedesktop/Notifications",
                                                             "org.freedesktop.Notifications", "Notify") < 0)
            return;
        const QByteArray appName = (m_window ? m_window->windowTitle() : QString()).toUtf8();
        // The body may hold markup where the server reads it.
        const QByteArray bodyText = body.toHtmlEscaped().toUtf8();
        // Urgency: 1 normal; 2 critical, which stays until the user has seen it.
        const uint8_t urgency = failure ? 2 : 1;
        // Its icon is named as the entry is. No answer is waited for: the
        // notification's id is of no use here.
        const bool built =
            sd_bus_message_append(message, "susss", appName.constData(), uint32_t(0), m_desktopEntry.constData(),
                                  summary.toUtf8().constData(), bodyText.constData()) >= 0 &&
            sd_bus_message_append(message, "as", 0) >= 0 &&
            (m_desktopEntry.isEmpty() ? sd_bus_message_append(message, "a{sv}", 1, "urgency", "y", urgency)
                                      : sd_bus_message_append(message, "a{sv}", 2, "urgency", "y", urgency,
                                                              "desktop-entry", "s", m_desktopEntry.constData())) >= 0 &&
            sd_bus_message_append(message, "i", int32_t(-1)) >= 0 && sd_bus_message_set_expect_reply(message, 0) >= 0;
        if (!built) {
            sd_bus_message_unref(message);
            return;
        }
        m_bus.Send(message);
    }

private:
    void Show(const TLauncherState& next)
    {
        if (next == m_shown || m_desktopEntry.isEmpty())
            return;
        m_shown = next;
        sd_bus* bus = m_bus.Bus();
        sd_bus_message* signal = nullptr;
        if (bus == nullptr || sd_bus_message_new_signal(bus, &signal, m_path.constData(),
                                                        "com.canonical.Unity.LauncherEntry", "Update") < 0)
            return;
        if (sd_bus_message_append(signal, "sa{sv}", m_appUri.constData(), 3, "progress", "d", next.progress,
                                  "progress-visible", "b", int(next.progressVisible), "urgent", "b",
                                  int(next.urgent)) < 0) {
            sd_bus_message_unref(signal);
            return;
        }
        m_bus.Send(signal);
    }

    QPointer<QWidget> m_window;
    QByteArray m_desktopEntry;
    QByteArray m_appUri;
    QByteArray m_path;
    TLauncherState m_shown;
    TSessionBus m_bus;
};

} // namespace

std::unique_ptr<TTaskbar> MakeTaskbar(QWidget& window, const QString& desktopEntry)
{
    return std::make_unique<TLinuxTaskbar>(window, desktopEntry);
}

} // namespace platform
