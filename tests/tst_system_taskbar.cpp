// The run outside the window on a private session bus: the launcher entry's
// signals as a listener records them (the progress of a two-device run, then
// no bar; urgent while the user is away after the end), and the notifications
// that python-dbusmock's notification daemon template receives (one per run,
// with the result, only when the user was in another program). Without a
// session bus nothing is sent and nothing is said; a bus that never answers
// holds neither the run nor the window's end.

#include "tests/support/mute_bus.h"
#include "tests/support/session_bus.h"
#include "tests/support/test_support.h"
#include "tests/support/update_run_world.h"
#include "tests/support/user_elsewhere.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>

using run_world::Card;

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

const QString kTwoDevices = Card("zmely_usb", 0, "11 22") + Card("zmely_usb", 1, "11 23");
const QString kFirstOfTwoFails = Card("zmely_usb", 0, "11 22", "program_result = 5") + Card("zmely_usb", 1, "11 23");
const QStringList kTwoPackages{".:11:22, 11:23"};

// A launcher entry's Update signal as a line: "<app> <progress> visible",
// "<app> hidden", with " urgent" when so.
QString LauncherLine(const QDBusMessage& signal)
{
    const QList<QVariant> args = signal.arguments();
    if (args.size() != 2)
        return QStringLiteral("malformed: ") + signal.signature();
    const QVariantMap properties = qdbus_cast<QVariantMap>(args.at(1));
    QString line = args.at(0).toString() + QLatin1Char(' ');
    line += properties.value(QStringLiteral("progress-visible")).toBool()
                ? QString::number(properties.value(QStringLiteral("progress")).toDouble()) + QStringLiteral(" visible")
                : QStringLiteral("hidden");
    if (properties.value(QStringLiteral("urgent")).toBool())
        line += QStringLiteral(" urgent");
    return line;
}

} // namespace

class TstSystemTaskbar : public QObject {
    Q_OBJECT
    TSessionBus m_bus;
    QProcess m_daemon; // python-dbusmock's notification daemon
    run_world::TWorld m_world;
    run_world::TUserElsewhere m_user{m_world};
    QStringList m_launcher; // the Update signals heard

    TMainForm& Form() { return *m_world.form; }

    QDBusConnection Listener() const
    {
        return QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("listener"));
    }

    // Every Notify the daemon took since the test began: "<app>|<summary>|<body>|<hints>".
    QStringList Notifications() const
    {
        const QDBusMessage reply =
            Listener().call(QDBusMessage::createMethodCall(kNotifications, kNotificationsPath,
                                                           QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           QStringLiteral("GetMethodCalls"))
                            << QStringLiteral("Notify"));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {QStringLiteral("no answer: ") + reply.errorMessage()};
        QStringList taken;
        const auto calls = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
        calls.beginArray();
        while (!calls.atEnd()) {
            quint64 time = 0;
            QList<QDBusVariant> args;
            calls.beginStructure();
            calls >> time >> args;
            calls.endStructure();
            if (args.size() != 8) {
                taken << QStringLiteral("Notify with %1 arguments").arg(args.size());
                continue;
            }
            const QVariantMap hints = qdbus_cast<QVariantMap>(args.at(6).variant());
            QStringList hintLines;
            for (auto hint = hints.cbegin(); hint != hints.cend(); ++hint) {
                const QVariant& value = hint.value(); // a byte (the urgency) as its number
                hintLines << hint.key() + QLatin1Char('=') +
                                 (value.typeId() == QMetaType::UChar ? QString::number(value.toUInt())
                                                                     : value.toString());
            }
            taken << QStringList{args.at(0).variant().toString(), args.at(3).variant().toString(),
                                 args.at(4).variant().toString(), hintLines.join(QLatin1Char(','))}
                         .join(QLatin1Char('|'));
        }
        calls.endArray();
        return taken;
    }

private slots:
    void OnLauncherUpdate(const QDBusMessage& signal) { m_launcher << LauncherLine(signal); }

    void initTestCase()
    {
        // As main() names it; the launcher entry is matched by it.
        QGuiApplication::setDesktopFileName(QStringLiteral("zentuflash"));
        QString error;
        QVERIFY2(m_bus.Start(QProcessEnvironment::systemEnvironment(), error), qPrintable(error));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.Address());
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's own Python: the modules come from its packages.
        m_daemon.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                        QStringLiteral("notification_daemon")});
        QVERIFY2(m_daemon.waitForStarted(5000), "cannot start python3-dbusmock");
        QTRY_VERIFY_WITH_TIMEOUT(Listener().interface()->isServiceRegistered(kNotifications), 10000);
        // Any path: the entry's path is the program's business.
        QVERIFY(Listener().connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                   QStringLiteral("Update"), this, SLOT(OnLauncherUpdate(QDBusMessage))));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
        StopProcess(m_daemon);
    }

    void init()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.Address().toLatin1());
        m_launcher.clear();
        Listener().call(QDBusMessage::createMethodCall(kNotifications, kNotificationsPath,
                                                       QStringLiteral("org.freedesktop.DBus.Mock"),
                                                       QStringLiteral("ClearCalls")));
    }

    void cleanup()
    {
        m_world.Stop();
        m_user.Reset();
        // A window that goes takes its bar off the launcher: heard here, not in the next test.
        QTest::qWait(200);
    }

    void launcherAndNotification_data()
    {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<bool>("userElsewhere");
        QTest::addColumn<QStringList>("launcher"); // until the run has ended
        QTest::addColumn<QStringList>("notifications");
        QTest::addColumn<QStringList>("afterBack"); // the launcher once the user is back

        const QString app = QStringLiteral("application://zentuflash.desktop ");
        const QStringList twoDone{app + "0 visible", app + "0.5 visible", app + "1 visible"};
        const QString hints = QStringLiteral("desktop-entry=zentuflash,urgency=");
        QTest::newRow("two devices, user watching")
            << kTwoDevices << false << twoDone + QStringList{app + "hidden"} << QStringList() << QStringList();
        QTest::newRow("two devices, user elsewhere")
            << kTwoDevices << true << twoDone + QStringList{app + "1 visible urgent"}
            << QStringList{"Quorin Firmware update|Firmware update finished: Success!|Devices in this run: 2|" + hints +
                           "1"}
            << QStringList{app + "hidden"};
        QTest::newRow("first of two fails, user watching")
            << kFirstOfTwoFails << false << QStringList{app + "0 visible", app + "hidden"} << QStringList()
            << QStringList();
        // Bad news stays until the user has seen it: critical urgency.
        QTest::newRow("first of two fails, user elsewhere")
            << kFirstOfTwoFails << true << QStringList{app + "0 visible", app + "0 visible urgent"}
            << QStringList{"Quorin Firmware update|Firmware update finished: Failure!|Devices in this run: 2|" + hints +
                           "2"}
            << QStringList{app + "hidden"};
    }

    void launcherAndNotification()
    {
        QFETCH(QString, cards);
        QFETCH(bool, userElsewhere);
        QFETCH(QStringList, launcher);
        QFETCH(QStringList, notifications);
        QFETCH(QStringList, afterBack);
        m_user.StartWithAllTicked(cards, kTwoPackages);
        if (userElsewhere)
            QVERIFY(m_user.Leaves());

        Form().ProgramBtnClick();

        QTRY_COMPARE(m_launcher, launcher);
        QTRY_COMPARE(Notifications(), notifications);
        m_launcher.clear();
        QVERIFY(m_user.ComesBack());
        QTRY_COMPARE(m_launcher, afterBack);
        // Nothing else comes: one notification per run.
        QTest::qWait(200);
        QCOMPARE(m_launcher, afterBack);
        QCOMPARE(Notifications(), notifications);
    }

    // No session bus (no address, no socket in the runtime folder): the run
    // goes as ever, the bus hears nothing, and nothing is said about it.
    void noSessionBus()
    {
        QTemporaryDir runtime;
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        m_user.StartWithAllTicked(kTwoDevices, kTwoPackages);
        QVERIFY(m_user.Leaves());

        Form().ProgramBtnClick();

        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        QVERIFY(m_user.ComesBack());
        m_world.Stop();
        QTest::qWait(200);
        QCOMPARE(m_launcher, QStringList());
        QCOMPARE(Notifications(), QStringList());
    }

    // A session bus that takes the connection and never answers: the run, the
    // user's return and the window's end go as without one.
    void muteSessionBus()
    {
        TMuteBus mute;
        QString error;
        QVERIFY2(mute.Start(error), qPrintable(error));
        qputenv("DBUS_SESSION_BUS_ADDRESS", mute.Address());
        m_user.StartWithAllTicked(kTwoDevices, kTwoPackages);
        QVERIFY(m_user.Leaves());
        QElapsedTimer elapsed;
        elapsed.start();

        Form().ProgramBtnClick();
        QVERIFY(m_user.ComesBack());
        m_world.Stop();

        // Waiting for the bus would take its 25 s default timeout at least.
        QVERIFY2(elapsed.elapsed() < 15000, qPrintable(QStringLiteral("%1 ms").arg(elapsed.elapsed())));
        QVERIFY(mute.WaitForClient(1000)); // it was tried
    }
};

QTEST_MAIN(TstSystemTaskbar)
#include "tst_system_taskbar.moc"
