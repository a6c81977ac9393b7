// The update run keeps the machine from sleeping: a logind inhibitor, taken on
// a private system bus from python-dbusmock's logind template, is held from
// Start Upgrade until the devices are restarted, on every way the run ends,
// and a machine without logind or without a system bus still runs. A bus or a
// logind that does not answer holds the run for the deadline alone, with the
// window live, and leaves no descriptor behind; a logind that refuses is said
// in the log as well.

#include "tests/support/mute_bus.h"
#include "tests/support/test_support.h"
#include "tests/support/update_run_world.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

using run_world::Card;
using run_world::kSuccessTones;

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kNotAwake = QStringLiteral("The system could not be kept awake for this run.");

// logind's Inhibit as the template has it, but answering after five seconds.
const char* const kSlowInhibit = "import os, time\n"
                                 "from gi.repository import GLib\n"
                                 "from dbusmock import mockobject as mo\n"
                                 "time.sleep(5)\n"
                                 "entry = (args[0], args[1], args[2], args[3], 1000, 123456)\n"
                                 "mo.inhibitors = getattr(mo, 'inhibitors', []) + [entry]\n"
                                 "r, w = os.pipe()\n"
                                 "def dropped(fd, cond, entry=entry, mo=mo, os=os):\n"
                                 "    os.close(fd)\n"
                                 "    mo.inhibitors.remove(entry)\n"
                                 "    return False\n"
                                 "GLib.unix_fd_add_full(GLib.PRIORITY_HIGH, r, GLib.IO_HUP, dropped)\n"
                                 "GLib.idle_add(os.close, w)\n"
                                 "ret = w\n";

// A system bus that anyone may use; %1 is the folder of its socket.
const char* const kBusConfig = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig>\n"
                               "  <type>system</type>\n"
                               "  <listen>unix:dir=%1</listen>\n"
                               "  <auth>EXTERNAL</auth>\n"
                               "  <policy context=\"default\">\n"
                               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                               "    <allow eavesdrop=\"true\"/>\n"
                               "    <allow own=\"*\"/>\n"
                               "  </policy>\n"
                               "</busconfig>\n";

// A dbus-daemon of its own standing in for the system bus, and logind's test
// double on it.
class TPrivateSystemBus {
public:
    ~TPrivateSystemBus()
    {
        StopLogind();
        StopBus();
    }

    bool Start(QString& error)
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QString::fromLatin1(kBusConfig).arg(m_dir.path()).toUtf8()) < 0) {
            error = QStringLiteral("cannot write the bus configuration");
            return false;
        }
        file.close();
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                    QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        for (int i = 0; i < 100 && !m_address.endsWith('\n') && m_bus.state() != QProcess::NotRunning; ++i) {
            m_bus.waitForReadyRead(100);
            m_address += m_bus.readAllStandardOutput();
        }
        m_address = m_address.trimmed();
        if (m_address.isEmpty()) {
            error =
                QStringLiteral("dbus-daemon gave no address: ") + QString::fromLocal8Bit(m_bus.readAllStandardError());
            return false;
        }
        // Before anything of this process asks for the system bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromLatin1(m_address));
        m_logind.setProcessEnvironment(env);
        m_logind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's own Python: the modules come from its packages.
        m_logind.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                                            QStringLiteral("--template"), QStringLiteral("logind")});
        if (!m_logind.waitForStarted(5000)) {
            error = QStringLiteral("cannot start python3-dbusmock");
            return false;
        }
        for (int i = 0; i < 200 && !Probe().interface()->isServiceRegistered(kLogind); ++i)
            QTest::qWait(50);
        if (!Probe().interface()->isServiceRegistered(kLogind)) {
            error = QStringLiteral("logind's test double did not come up");
            return false;
        }
        return true;
    }

    // The test's own connection, apart from the program's.
    QDBusConnection Probe() const
    {
        return QDBusConnection::connectToBus(QString::fromLatin1(m_address), QStringLiteral("probe"));
    }

    // Every inhibitor logind holds now: "what|who|why|mode".
    QStringList Inhibitors() const
    {
        const QDBusMessage reply = Probe().call(QDBusMessage::createMethodCall(
            kLogind, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("ListInhibitors")));
        QStringList inhibitors;
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {QStringLiteral("no answer: ") + reply.errorMessage()};
        const auto list = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            inhibitors << QStringList{what, who, why, mode}.join(QLatin1Char('|'));
        }
        list.endArray();
        return inhibitors;
    }

    QByteArray Address() const { return m_address; }

    // From now on logind's double takes five seconds to answer Inhibit.
    bool SlowDownInhibit()
    {
        const QDBusMessage reply = Probe().call(
            QDBusMessage::createMethodCall(kLogind, QStringLiteral("/org/freedesktop/login1"),
                                           QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"))
            << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("Inhibit") << QStringLiteral("ssss")
            << QStringLiteral("h") << QString::fromLatin1(kSlowInhibit));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // From now on logind's double refuses Inhibit, as polkit does over SSH or in CI.
    bool RefuseInhibit()
    {
        const QDBusMessage reply = Probe().call(
            QDBusMessage::createMethodCall(kLogind, QStringLiteral("/org/freedesktop/login1"),
                                           QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"))
            << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("Inhibit") << QStringLiteral("ssss")
            << QStringLiteral("h")
            << QStringLiteral("raise dbus.exceptions.DBusException('Access denied', "
                              "name='org.freedesktop.DBus.Error.AccessDenied')"));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    void StopLogind() { StopProcess(m_logind); }
    void StopBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
        StopProcess(m_bus);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_logind;
    QByteArray m_address;
};

TPrivateSystemBus* g_bus = nullptr;
QList<QStringList> g_seen;     // the inhibitors at each identity call of the run
int* g_ticks = nullptr;        // a timer's ticks so far, while a test counts them
int g_ticksAtFirstDevice = -1; // and their number at the run's first identity call

// The device list's rebuilds ask for identities too; only the run's calls count.
int32_t ZEL_API IdentityNotingInhibitors(const char* tag, int32_t card, int32_t* id1, int32_t* id2)
{
    if (MainForm != nullptr && TMainFormTestAccess::DoNotUpdateList(*MainForm))
        g_seen << g_bus->Inhibitors();
    return SimFixture::Libs().GetEanZentu(tag, card, id1, id2);
}

int32_t ZEL_API IdentityNotingTicks(const char* tag, int32_t card, int32_t* id1, int32_t* id2)
{
    if (g_ticks != nullptr && g_ticksAtFirstDevice < 0 && MainForm != nullptr &&
        TMainFormTestAccess::DoNotUpdateList(*MainForm))
        g_ticksAtFirstDevice = *g_ticks;
    return SimFixture::Libs().GetEanZentu(tag, card, id1, id2);
}

int32_t ZEL_API FitsOnlyInMzentu(const char* path, int32_t, int32_t)
{
    return QByteArray(path).startsWith("mzentu") ? 0 : 1;
}

QString Held()
{
    return QStringLiteral("sleep:idle:shutdown|") + QCoreApplication::applicationName() +
           QStringLiteral("|Updating device firmware|block");
}

// The pipes and sockets this process has open: "pipe:[...]", "socket:[...]".
QStringList OpenPipesAndSockets()
{
    QStringList open;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.contains(QLatin1String("pipe:")) || target.contains(QLatin1String("socket:")))
            open << target;
    }
    open.sort();
    return open;
}

} // namespace

class TstSystemSleepInhibitor : public QObject {
    Q_OBJECT
    TPrivateSystemBus m_bus;
    run_world::TWorld m_world;

    TMainForm& Form() { return *m_world.form; }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_bus.Start(error), qPrintable(error));
        g_bus = &m_bus;
    }

    void cleanup()
    {
        m_world.Stop();
        g_seen.clear();
        g_ticksAtFirstDevice = -1;
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.Address());
    }

    // Held at every device of the run, once; gone when the run is over.
    void heldForTheRun_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("status");
        QTest::newRow("success") << "success"
                                 << "Success!";
        QTest::newRow("failure") << "failure"
                                 << "Failure!";
        QTest::newRow("error that ends the run") << "error"
                                                 << "Failure!";
    }

    void heldForTheRun()
    {
        QFETCH(QString, end);
        QFETCH(QString, status);
        TDeviceLibs libs = SimFixture::Libs();
        libs.GetEanZentu = &IdentityNotingInhibitors;
        const QString failing = end == "failure" ? QStringLiteral("program_result = 1") : QString();
        QStringList packages{".:11:22"};
        if (end == "error") {
            libs.matchIniZentu = &FitsOnlyInMzentu; // and there is no mzentu folder to enter
            packages.clear();
        }
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22", failing) + Card("zmely_usb", 1, "11 22"), packages, error,
                               &libs),
                 qPrintable(error));
        m_world.TickAndGoToUpdatePage({0, 1});
        QCOMPARE(m_bus.Inhibitors(), QStringList());

        Form().ProgramBtnClick();

        QCOMPARE(Form().StatusText->text(), status);
        const QList<QStringList> heldAtEachDevice(end == "error" ? 1 : 2, QStringList{Held()});
        QCOMPARE(g_seen, heldAtEachDevice);
        QTRY_COMPARE(m_bus.Inhibitors(), QStringList());
    }

    // The power-cycle notice asks for a shutdown: nothing may block it then.
    void powerCycleNotice_comesAfterTheInhibitorIsGone()
    {
        TDeviceLibs libs = SimFixture::Libs();
        libs.GetEanZentu = &IdentityNotingInhibitors;
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22"), {"pcie:11:22"}, error, &libs), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        QStringList heldAtTheNotice{QStringLiteral("not shown")};
        SetInformationHandler([&](QWidget*, const QString&, const QString&) { heldAtTheNotice = m_bus.Inhibitors(); });

        Form().ProgramBtnClick();

        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        QCOMPARE(g_seen, QList<QStringList>{QStringList{Held()}});
        QCOMPARE(heldAtTheNotice, QStringList());
    }

    // A bus that never answers, and a logind that answers after five seconds:
    // the run waits for the deadline (three seconds) with its window live,
    // then goes on without the inhibitor and says so in the log. No socket or
    // descriptor of the request is left open, the late answer's neither.
    void unansweredRequest_theRunGoesOnAfterTheDeadline_data()
    {
        QTest::addColumn<bool>("muteBus");
        QTest::newRow("bus socket that never answers") << true;
        QTest::newRow("logind whose Inhibit takes 5 s") << false;
    }

    void unansweredRequest_theRunGoesOnAfterTheDeadline()
    {
        QFETCH(bool, muteBus);
        TMuteBus mute;
        QString error;
        if (muteBus) {
            QVERIFY2(mute.Start(error), qPrintable(error));
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", mute.Address());
        } else {
            QVERIFY(m_bus.SlowDownInhibit());
        }
        TDeviceLibs libs = SimFixture::Libs();
        libs.GetEanZentu = &IdentityNotingTicks;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22"), {".:11:22"}, error, &libs), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        const QStringList openBefore = OpenPipesAndSockets();
        // The window's own timer ticks while the run waits, up to the first device.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(50);
        g_ticks = &ticks;
        QElapsedTimer clock;
        clock.start();

        Form().ProgramBtnClick();

        const qint64 elapsedMs = clock.elapsed();
        g_ticks = nullptr;
        qInfo("the run ended after %lld ms; the timer ticked %d times before the first device", elapsedMs,
              g_ticksAtFirstDevice);
        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        QCOMPARE(m_world.FlashCallsOf("DoProgramZentu").size(), 1);
        QCOMPARE(m_world.LogLines().filter(kNotAwake), QStringList{kNotAwake});
        QVERIFY2(g_ticksAtFirstDevice >= 20, "the window stood still while the run waited");
        // A frozen window would never get here; the bound only keeps a hang from passing.
        QVERIFY2(elapsedMs < 15000, "the run waited far past the deadline");
        if (muteBus)
            QVERIFY2(mute.WaitForClient(5000), "the run never asked the mute bus");
        QTRY_COMPARE_WITH_TIMEOUT(OpenPipesAndSockets(), openBefore, 10000);
        if (!muteBus)
            QTRY_COMPARE_WITH_TIMEOUT(m_bus.Inhibitors(), QStringList(), 10000);
    }

    // logind refuses the inhibitor: the run goes on without it, and the log
    // says that the machine may sleep, as it does when logind never answers.
    void refusedInhibitor_theRunSaysSo()
    {
        QVERIFY(m_bus.RefuseInhibit());
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22"), {".:11:22"}, error), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});

        Form().ProgramBtnClick();

        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        QCOMPARE(m_world.FlashCallsOf("DoProgramZentu").size(), 1);
        QCOMPARE(m_world.LogLines().filter(kNotAwake), QStringList{kNotAwake});
        QCOMPARE(m_bus.Inhibitors(), QStringList());
    }

    // No logind on the bus, then no system bus at all: the run goes on as ever.
    void withoutLogind_theRunSucceeds_data()
    {
        QTest::addColumn<bool>("busToo");
        QTest::newRow("system bus without logind") << false;
        QTest::newRow("no system bus") << true;
    }

    void withoutLogind_theRunSucceeds()
    {
        QFETCH(bool, busToo);
        m_bus.StopLogind();
        if (busToo)
            m_bus.StopBus();
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22"), {".:11:22"}, error), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});

        Form().ProgramBtnClick();

        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        QCOMPARE(m_world.tones.join(' '), kSuccessTones);
        QCOMPARE(m_world.FlashCallsOf("DoProgramZentu").size(), 1);
        QVERIFY(m_world.LogLines().filter(QStringLiteral("Error")).isEmpty());
        QVERIFY(m_world.LogLines().filter(kNotAwake).isEmpty());
    }
};

QTEST_MAIN(TstSystemSleepInhibitor)
#include "tst_system_sleep_inhibitor.moc"
