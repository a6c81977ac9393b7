// The update run keeps the machine from sleeping: a logind inhibitor, taken on
// a private system bus from python-dbusmock's logind template, is held from
// Start Upgrade until the devices are restarted, on every way the run ends,
// and a machine without logind or without a system bus still runs.

#include "tests/support/test_support.h"
#include "tests/support/update_run_world.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

using run_world::Card;
using run_world::kSuccessTones;

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");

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
QList<QStringList> g_seen; // the inhibitors at each identity call of the run

// The device list's rebuilds ask for identities too; only the run's calls count.
int32_t ZEL_API IdentityNotingInhibitors(const char* tag, int32_t card, int32_t* id1, int32_t* id2)
{
    if (MainForm != nullptr && TMainFormTestAccess::DoNotUpdateList(*MainForm))
        g_seen << g_bus->Inhibitors();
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
    }
};

QTEST_MAIN(TstSystemSleepInhibitor)
#include "tst_system_sleep_inhibitor.moc"
