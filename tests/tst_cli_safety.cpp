// zentuflash is as safe as the wizard: never both at once (either way round),
// a stop signal lets the device being programmed finish and starts no
// further one, and the program needs no graphics libraries at all.

#include "tests/support/cli_world.h"
#include "tests/support/update_run_world.h"

#include <QFile>
#include <QtTest>

#if !defined(Q_OS_WIN)
#include <csignal>
#endif

using run_world::Card;

namespace {

const QString kLocked =
    QStringLiteral("zentuflash: The firmware update wizard or another zentuflash is already running.");

QByteArray LoadedLibraries(const QProcess& process)
{
    QFile file(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two newer devices whose programming calls take a while each.
QString TwoSlowCards()
{
    return Card("zmely_usb", 0, "11 22", {}, 1500) + Card("zmell_usb", 1, "5 6 7", {}, 1500);
}
const QStringList kTwoPackages = {".:11:22", "tarn:5:6:7"};

} // namespace

class TstCliSafety : public QObject {
    Q_OBJECT

private slots:
    // A wizard on the screen holds the lock: zentuflash lists nothing and
    // loads no library.
    void wizardRunning_cliEndsWithCode5()
    {
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(TwoSlowCards(), kTwoPackages, error), qPrintable(error));
        QProcess& wizard = world.Start({}, TCliWorld::WizardProgram(), QStringLiteral("wizard.trace"));
        QTRY_VERIFY_WITH_TIMEOUT(!world.TraceCalls("busInitializeLibrary", "wizard.trace").isEmpty(), 20000);

        const TCliResult result = world.Run({"list"});

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 5);
        QCOMPARE(QString::fromLocal8Bit(result.err).trimmed(), kLocked);
        QCOMPARE(result.out, QByteArray());
        QVERIFY(!world.TraceExists(QStringLiteral("cli.trace")));
        QCOMPARE(wizard.state(), QProcess::Running);
    }

    // zentuflash update holds the lock: a wizard started meanwhile stops at its
    // box and never loads the device libraries, also after the run has ended.
    void cliUpdating_wizardRefusesToStart()
    {
#if defined(Q_OS_WIN)
        QSKIP("reads the wizard's loaded libraries from /proc");
#endif
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(TwoSlowCards(), kTwoPackages, error), qPrintable(error));
        QProcess& cli = world.Start({"update", "--all"});
        QByteArray out;
        QVERIFY2(TCliWorld::WaitForOutput(cli, "programming device 0", out), out.constData());

        QProcess& wizard = world.Start({}, TCliWorld::WizardProgram(), QStringLiteral("wizard.trace"));

        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(LoadedLibraries(wizard).contains("libQt6Widgets"), 10000);
        QTest::qWait(1000);                          // time enough to load the libraries, had it gone past the lock
        QCOMPARE(wizard.state(), QProcess::Running); // its box waits for the user
        QVERIFY(!LoadedLibraries(wizard).contains("libzelbus32"));
        QVERIFY(!world.TraceExists(QStringLiteral("wizard.trace")));
    }

    void signalWhileProgramming_data()
    {
        QTest::addColumn<int>("signal");
#if !defined(Q_OS_WIN)
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("terminal closed") << int(SIGHUP);
#endif
    }

    // Sent while the simulator holds the first device's programming call: the
    // call finishes, the second device is not programmed, both restart, exit 1.
    void signalWhileProgramming()
    {
#if defined(Q_OS_WIN)
        QSKIP("POSIX signals; Windows' console events are not sent under Wine");
#else
        QFETCH(int, signal);
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(TwoSlowCards(), kTwoPackages, error), qPrintable(error));
        QProcess& cli = world.Start({"update", "--all"});
        QByteArray out;
        QVERIFY2(TCliWorld::WaitForOutput(cli, "Writing block 1/2", out), out.constData());

        QCOMPARE(::kill(pid_t(cli.processId()), signal), 0);

        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 1);
        out += cli.readAllStandardOutput();
        const QStringList lines = QString::fromLocal8Bit(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(QStringLiteral("Device 0 now runs firmware 7.7.7")), out.constData());
        QCOMPARE(lines.mid(lines.size() - 2),
                 QStringList({"100000 Simulated CAN interface: programmed 7.7.7, restarted",
                              "100011 Simulated CAN interface: not programmed, restarted"}));
        QCOMPARE(cli.readAllStandardError().trimmed(),
                 QByteArray("zentuflash: Stopping after the device being programmed; no further device is started."));
        QCOMPARE(world.TraceCalls("DoProgramZentu").size(), 1);
        QCOMPARE(world.TraceCalls("DoProgram").size(), 0);
        QCOMPARE(world.TraceCalls("cleanup_and_reset_zentu").size(), 1);
        QCOMPARE(world.TraceCalls("cleanup_and_reset").size(), 1);
#endif
    }

    // Neither Qt GUI nor Qt Widgets: it runs where there is no display.
    void needsNoGraphicsLibraries()
    {
#if defined(Q_OS_WIN)
        QSKIP("ldd is Linux's");
#else
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {TCliWorld::CliProgram()});
        QVERIFY(ldd.waitForFinished(10000));
        const QByteArray libraries = ldd.readAllStandardOutput();
        QVERIFY2(libraries.contains("libQt6Core"), libraries.constData());
        for (const char* graphical : {"libQt6Gui", "libQt6Widgets", "libGL", "libX11", "libxcb", "libEGL"})
            QVERIFY2(!libraries.contains(graphical), graphical);
#endif
    }
};

QTEST_GUILESS_MAIN(TstCliSafety)
#include "tst_cli_safety.moc"
