// The window on the real accessibility bus, as a screen reader gets it. The
// program runs on a virtual X display with a D-Bus session of the test's own,
// which starts the accessibility bus and its registry (at-spi2-core) on
// demand. The test drives the wizard through the bus, reads the window while
// the simulator holds a programming call, and hears what the window announces.
// With a system bus that never answers, the window still answers the reader
// while the run waits for it.

// libatspi first: GLib's headers use names that Qt defines as macros.
#include "tst_system_screen_reader_atspi.h"

#include "tests/support/mute_bus.h"
#include "tests/support/session_bus.h"
#include "tests/support/test_support.h"
#include "tests/support/update_run_world.h"
#include "tests/support/virtual_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One device that takes four seconds to program: long enough to read the
// window while the call holds, whatever the machine's load.
const char kScenario[] = R"(
[card]
name = Quorin USB/2 Talvex
driver = zmely_usb
card_number = 3
serial = 123456
firmware = 3.5.1234
identity = 11 22
program_ms = 4000
program_blocks = 2
)";

const QString kFirstProgressLine = QStringLiteral("zentu_flash: programming device 3 (zmely)");
const QString kNotAwake = QStringLiteral("The system could not be kept awake for this run.");

// An event of the accessibility bus: its type, its source and what it carried.
struct TBusEvent {
    QString type; // "object:property-change:accessible-name"
    TAccessible source;
    QString data; // the text inserted of a text change; a name change carries only its source
};

// The events that the test listens to: changes of names, values and texts.
const char* const kHeardEvents[] = {"object:property-change:accessible-name", "object:property-change:accessible-value",
                                    "object:text-changed"};

void OnEvent(AtspiEvent* event, void* heard)
{
    QString data;
    if (G_VALUE_HOLDS_STRING(&event->any_data))
        data = QString::fromUtf8(g_value_get_string(&event->any_data));
    TAccessible source(event->source != nullptr ? ATSPI_ACCESSIBLE(g_object_ref(event->source)) : nullptr);
    static_cast<std::vector<TBusEvent>*>(heard)->push_back({QString::fromUtf8(event->type), std::move(source), data});
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

} // namespace

class TstSystemScreenReader : public QObject {
    Q_OBJECT
    TVirtualDisplay m_screen;
    TSessionBus m_bus; // the accessibility bus starts on demand in it
    QTemporaryDir m_folder;
    std::vector<TBusEvent> m_heard;
    AtspiEventListener* m_listener = nullptr;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_screen.Start(error), qPrintable(error));
        QVERIFY2(m_bus.Start(m_screen.Environment(), error), qPrintable(error));
        // This process reads the window through the same session and display.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.Address().toLatin1());
        qputenv("DISPLAY", m_screen.Name().toLatin1());
        qunsetenv("AT_SPI_BUS_ADDRESS");
        // Asks the session for the accessibility bus, which starts it and its registry.
        QCOMPARE(atspi_init(), 0);
        m_listener = atspi_event_listener_new(&OnEvent, &m_heard, nullptr);
        for (const char* type : kHeardEvents) {
            GError* listenError = nullptr;
            QVERIFY2(atspi_event_listener_register(m_listener, type, &listenError), type);
            g_clear_error(&listenError);
        }

        QVERIFY(m_folder.isValid());
        QVERIFY(run_world::WritePackage(m_folder.path(), QStringLiteral(".:11:22")));
        QFile scenario(m_folder.filePath(QStringLiteral("scenario.txt")));
        QVERIFY(scenario.open(QIODevice::WriteOnly) && scenario.write(kScenario) > 0);
    }

    void cleanupTestCase()
    {
        if (m_listener != nullptr) {
            for (const char* type : kHeardEvents)
                atspi_event_listener_deregister(m_listener, type, nullptr);
            g_object_unref(m_listener);
        }
        m_heard.clear();
        atspi_exit();
    }

    // Through the bus: Next, Select All, Next and Start Upgrade. While the
    // device is programmed the reader gets the status, the log's first progress
    // line and the bar; it hears every status as it changes, with its caption.
    void readerFollowsTheRun()
    {
        QProcess gui;
        TWindow window;
        const auto stopGui = qScopeGuard([&] { StopProcess(gui); });
        QVERIFY(StartOnTheUpdatePage(gui, {}, window));
        const TAccessible& status = window.status;
        const TAccessible& log = window.log;
        const TAccessible& bar = window.bar;
        const auto statusName = [&] { return Name(status.get()); };
        QCOMPARE(BarOf(bar.get()), QStringLiteral("0/1"));

        QVERIFY(Press(window.start.get()));
        QCOMPARE(ReadUntil(statusName, [](const QString& text) { return text.startsWith("Programming device"); }),
                 QStringLiteral("Programming device 3..."));
        const QString logText =
            ReadUntil([&] { return TextOf(log.get()); },
                      [](const QString& text) { return text.contains(kFirstProgressLine) || text.startsWith('<'); });
        QVERIFY2(logText.split('\n').contains(kFirstProgressLine), qPrintable(logText));
        QCOMPARE(BarOf(bar.get()), QStringLiteral("0/1 Device 1 of 1"));
        // Still the same status: all of this was read while the call held.
        QCOMPARE(statusName(), QStringLiteral("Programming device 3..."));

        QCOMPARE(ReadUntilIs(statusName, QStringLiteral("Success!")), QStringLiteral("Success!"));
        QCOMPARE(BarOf(bar.get()), QStringLiteral("1/1 Device 1 of 1"));
        // What the reader heard: a change of the status's name for each status
        // shown (the reader then reads the name, which is the status), the log's
        // text as it came, and the bar's value.
        const QStringList shown = {"Ready to start programming...", "Programming...", "Programming device 3...",
                                   "Restarting device 3...", "Success!"};
        QVERIFY(WaitUntil([&] { return Heard(status.get(), "accessible-name").size() >= shown.size(); }));
        QTest::qWait(200); // no more come
        Pump();
        QCOMPARE(Heard(status.get(), "accessible-name").size(), shown.size());
        // The log's text is inserted piece by piece, as the library prints it.
        QVERIFY(Heard(log.get(), "text-changed:insert").join(QString()).contains("zentu_flash: programming device 3"));
        QVERIFY(!Heard(bar.get(), "accessible-value").isEmpty());

        QVERIFY(Press(window.close.get()));
        QVERIFY2(gui.waitForFinished(15000), "the program did not end after Close");
        QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gui.exitCode(), 0);
    }

    // A system bus that takes the connection and never answers: while the run
    // waits for it (three seconds) the reader still reads the window, which
    // has not moved on; then the run goes on, says so in the log and succeeds.
    void systemBusNeverAnswers_theWindowAnswersTheReaderMeanwhile()
    {
        TMuteBus mute;
        QString error;
        QVERIFY2(mute.Start(error), qPrintable(error));
        QProcess gui;
        TWindow window;
        const auto stopGui = qScopeGuard([&] { StopProcess(gui); });
        QVERIFY(StartOnTheUpdatePage(gui, {{QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), mute.Address()}}, window));

        QVERIFY(Press(window.start.get()));
        QVERIFY2(mute.WaitForClient(kPatienceMs), "the run did not ask the system bus");

        // Read at once, well inside the deadline: the run is still waiting.
        QElapsedTimer clock;
        clock.start();
        const QString statusWhileWaiting = Name(window.status.get());
        const QString logWhileWaiting = TextOf(window.log.get());
        const QString barWhileWaiting = BarOf(window.bar.get());
        qInfo("the reader read the waiting window in %lld ms", clock.elapsed());
        QCOMPARE(statusWhileWaiting, QStringLiteral("Ready to start programming..."));
        QVERIFY2(!logWhileWaiting.startsWith('<') && !logWhileWaiting.contains(kNotAwake), qPrintable(logWhileWaiting));
        QCOMPARE(barWhileWaiting, QStringLiteral("0/1"));

        QCOMPARE(ReadUntilIs([&] { return Name(window.status.get()); }, QStringLiteral("Success!")),
                 QStringLiteral("Success!"));
        QVERIFY(TextOf(window.log.get()).split('\n').contains(kNotAwake));
        QVERIFY(Press(window.close.get()));
        QVERIFY2(gui.waitForFinished(15000), "the program did not end after Close");
        QCOMPARE(gui.exitCode(), 0);
    }

private:
    // What the tests read and press of the window.
    struct TWindow {
        TAccessible app, next, selectAll, start, close, caption, log, bar, status;
    };

    // Starts the program with extra variables and, through the bus, goes to
    // the Update Firmware page with every device ticked.
    bool StartOnTheUpdatePage(QProcess& gui, const QList<std::pair<QString, QByteArray>>& extra, TWindow& window)
    {
        QProcessEnvironment environment = m_screen.Environment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.Address());
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("ZELSIM_SCENARIO"), m_folder.filePath(QStringLiteral("scenario.txt")));
        for (const auto& [name, value] : extra)
            environment.insert(name, QString::fromLocal8Bit(value));
        gui.setProcessEnvironment(environment);
        gui.setWorkingDirectory(m_folder.path());
        gui.setProcessChannelMode(QProcess::ForwardedChannels);
        gui.start(TestBinaryDir() + QStringLiteral("/zentuflash_gui"), {});
        [&] { QVERIFY2(gui.waitForStarted(5000), qPrintable(gui.errorString())); }();
        if (QTest::currentTestFailed())
            return false;
        [&] { FindWindow(gui, window); }();
        return !QTest::currentTestFailed();
    }

    void FindWindow(const QProcess& gui, TWindow& window)
    {
        window.app = FindApplication(gui, QStringLiteral("Next >>"));
        QVERIFY2(window.app, "the program did not show up on the accessibility bus");
        AtspiAccessible* app = window.app.get();
        // Every read asks the program, as the window changes under the reader.
        atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);

        window.next = Find(app, ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Next >>"));
        window.selectAll = Find(app, ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Select All"));
        window.start = Find(app, ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Start Upgrade"));
        window.close = Find(app, ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Close"));
        window.caption = Find(app, ATSPI_ROLE_LABEL, QStringLiteral("Status:"));
        window.log = Find(app, ATSPI_ROLE_TEXT, QStringLiteral("Log"));
        window.bar = Find(app, ATSPI_ROLE_PROGRESS_BAR, QStringLiteral("Progress"));
        QVERIFY(window.next && window.selectAll && window.start && window.close && window.caption && window.log &&
                window.bar);
        // The caption labels the status, and the status is labelled by it.
        window.status = Related(window.caption.get(), ATSPI_RELATION_LABEL_FOR);
        QVERIFY(window.status);
        const TAccessible statusCaption = Related(window.status.get(), ATSPI_RELATION_LABELLED_BY);
        QVERIFY(statusCaption);
        QCOMPARE(Name(statusCaption.get()), QStringLiteral("Status:"));

        // A click lands a moment after its press; each press waits for the one before.
        QVERIFY(Press(window.next.get()));
        QVERIFY(WaitUntil([&] { return HasState(window.selectAll.get(), ATSPI_STATE_SHOWING); }));
        QVERIFY(Press(window.selectAll.get()));
        QVERIFY(WaitUntil([&] { return HasState(window.next.get(), ATSPI_STATE_SENSITIVE); }));
        QVERIFY(Press(window.next.get()));
        QCOMPARE(
            ReadUntilIs([&] { return Name(window.status.get()); }, QStringLiteral("Ready to start programming...")),
            QStringLiteral("Ready to start programming..."));
    }

    // What the events from object whose type contains typePart carried, in the order they came.
    QStringList Heard(AtspiAccessible* object, const char* typePart) const
    {
        QStringList carried;
        for (const TBusEvent& event : m_heard) {
            if (event.source.get() == object && event.type.contains(QLatin1String(typePart)))
                carried << event.data;
        }
        return carried;
    }
};

QTEST_GUILESS_MAIN(TstSystemScreenReader)
#include "tst_system_screen_reader.moc"
