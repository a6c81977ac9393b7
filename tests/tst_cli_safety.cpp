// zentuflash is as safe as the wizard: never both at once (either way round),
// whatever another user does with the lock's name; a stop signal lets the
// device being programmed finish and starts no further one, unless the
// program was started with it ignored (nohup); and the program needs no
// graphics libraries at all.

#include "tests/support/cli_world.h"
#include "tests/support/update_run_world.h"

#include <QFile>
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#if !defined(Q_OS_WIN)
#include <csignal>

#include <unistd.h>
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

#if !defined(Q_OS_WIN)
// Started as nohup starts a program: SIGHUP ignored.
void IgnoreHangUp(QProcess& process)
{
    process.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
#endif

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
        QTest::addColumn<bool>("ignoredAtStart");
#if !defined(Q_OS_WIN)
        QTest::newRow("Ctrl+C") << int(SIGINT) << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("terminal closed") << int(SIGHUP) << false;
        QTest::newRow("terminal closed, SIGHUP ignored at start (nohup)") << int(SIGHUP) << true;
#endif
    }

    // Sent while the simulator holds the first device's programming call: the
    // call finishes, the second device is not started, both restart, exit 1;
    // the record says who stopped the run. A signal ignored at the start stays
    // ignored: both devices are programmed, exit 0.
    void signalWhileProgramming()
    {
#if defined(Q_OS_WIN)
        QSKIP("POSIX signals; Windows' console events are not sent under Wine");
#else
        QFETCH(int, signal);
        QFETCH(bool, ignoredAtStart);
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(TwoSlowCards(), kTwoPackages, error), qPrintable(error));
        QProcess& cli = world.Start({"update", "--all"}, TCliWorld::CliProgram(), QStringLiteral("cli.trace"),
                                    ignoredAtStart ? TCliWorld::TPrepareFn(IgnoreHangUp) : TCliWorld::TPrepareFn());
        QByteArray out;
        QVERIFY2(TCliWorld::WaitForOutput(cli, "Writing block 1/2", out), out.constData());

        QCOMPARE(::kill(pid_t(cli.processId()), signal), 0);

        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        out += cli.readAllStandardOutput();
        const QStringList lines = QString::fromLocal8Bit(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(QStringLiteral("Device 0 now runs firmware 7.7.7")), out.constData());
        QCOMPARE(world.TraceCalls("cleanup_and_reset_zentu").size(), 1);
        QCOMPARE(world.TraceCalls("cleanup_and_reset").size(), 1);
        QCOMPARE(world.TraceCalls("DoProgramZentu").size(), 1);
        if (ignoredAtStart) {
            QCOMPARE(cli.exitCode(), 0);
            QCOMPARE(
                lines.mid(lines.size() - 2),
                QStringList({"100000 Simulated CAN interface: programmed 7.7.7, restarted, confirmed (runs 7.7.7)",
                             "100011 Simulated CAN interface: programmed 7.7.7, restarted, confirmed (runs 7.7.7)"}));
            QCOMPARE(cli.readAllStandardError(), QByteArray());
            QCOMPARE(world.TraceCalls("DoProgram").size(), 1);
            return;
        }
        QCOMPARE(cli.exitCode(), 1);
        QCOMPARE(lines.mid(lines.size() - 2),
                 QStringList({"100000 Simulated CAN interface: programmed 7.7.7, restarted, confirmed (runs 7.7.7)",
                              "100011 Simulated CAN interface: not started (the run was stopped), restarted"}));
        QCOMPARE(cli.readAllStandardError().trimmed(),
                 QByteArray("zentuflash: Stopping after the device being programmed; no further device is started."));
        QCOMPARE(world.TraceCalls("DoProgram").size(), 0);
        QCOMPARE(world.TraceCalls("SetFilename").size(), 0); // the second device is not touched
        const QDir runs(world.RunsFolder());
        const QStringList records = runs.entryList({QStringLiteral("*.log")});
        QCOMPARE(records.size(), 1);
        const QString record = ReadText(runs.filePath(records.first()));
        const QString who = QString::fromLatin1(signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        QVERIFY2(
            record.contains(QRegularExpression(
                QStringLiteral("\nStop requested: %1 at [-0-9T:]+Z, during device 1 \\(serial 100000\\);").arg(who))),
            qPrintable(record));
        QVERIFY2(record.contains("2. Simulated CAN interface, serial 100011: not started: the run was stopped"),
                 qPrintable(record));
        QVERIFY(record.contains("\nResult: Failure!\n"));
        QVERIFY(record.contains("\nEnded: "));
        QVERIFY(ReadText(runs.filePath(QStringLiteral("history.jsonl"))).contains("\"result\":\"stopped\""));
#endif
    }

    // A stop during the only device: nothing was left to skip, but the run
    // was asked to stop; the script learns of it from the exit code and the
    // document alike.
    void stopDuringTheOnlyDevice_json()
    {
#if defined(Q_OS_WIN)
        QSKIP("POSIX signals; Windows' console events are not sent under Wine");
#else
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(Card("zmely_usb", 0, "11 22", {}, 1500), {".:11:22"}, error), qPrintable(error));
        QProcess& cli = world.Start({"update", "--all", "--json"});
        QByteArray progress;
        while (!progress.contains("Writing block 1/2") && cli.state() == QProcess::Running) {
            cli.waitForReadyRead(100);
            progress += cli.readAllStandardError();
        }
        QVERIFY2(progress.contains("Writing block 1/2"), progress.constData());

        QCOMPARE(::kill(pid_t(cli.processId()), SIGINT), 0);

        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 1);
        const QJsonObject document = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
        QCOMPARE(document["stopped"].toBool(), true);
        QCOMPARE(document["success"].toBool(), true);
        QCOMPARE(document["devices"].toArray().at(0).toObject()["result"].toString(), QStringLiteral("programmed"));
        QCOMPARE(world.TraceCalls("DoProgramZentu").size(), 1);
#endif
    }

    void foreignLockHolder_data()
    {
        QTest::addColumn<bool>("listens");
        QTest::newRow("bound, never listening") << false;
        QTest::newRow("listening, never accepting") << true;
    }

    // Another local user takes the lock's name to keep everyone out, whatever
    // its socket's state: each start says so and goes on.
    void foreignLockHolder()
    {
#if defined(Q_OS_WIN)
        QSKIP("the lock is a mutex in Windows' global namespace");
#else
        QFETCH(bool, listens);
        if (::geteuid() != 0)
            QSKIP("runs the name's holder as another user, which needs root");
        TCliWorld world;
        QString error;
        QVERIFY2(world.Prepare(TwoSlowCards(), kTwoPackages, error), qPrintable(error));
        const QString holderUid = QString::number(40000 + QCoreApplication::applicationPid() % 10000);
        const QString script = QStringLiteral("import socket, sys, time\n"
                                              "s = socket.socket(socket.AF_UNIX)\n"
                                              "s.bind(b'\\0' + sys.argv[1].encode())\n"
                                              "if sys.argv[2] == 'listen':\n"
                                              "    s.listen(0)\n"
                                              "print('holding', flush=True)\n"
                                              "time.sleep(600)\n");
        QProcess& holder =
            world.Start({QStringLiteral("--reuid=") + holderUid, QStringLiteral("--regid=") + holderUid,
                         QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                         script, world.LockName(), listens ? QStringLiteral("listen") : QStringLiteral("bind")},
                        QStringLiteral("setpriv"));
        QByteArray said;
        QVERIFY2(TCliWorld::WaitForOutput(holder, "holding", said, 10000),
                 qPrintable(said + holder.readAllStandardError()));

        for (int start = 1; start <= 3; ++start) {
            const TCliResult result = world.Run({"list"});
            QVERIFY(result.finished);
            QVERIFY2(result.exitCode == 0, qPrintable(QStringLiteral("start %1: exit code %2, %3")
                                                          .arg(start)
                                                          .arg(result.exitCode)
                                                          .arg(QString::fromLocal8Bit(result.err))));
            QVERIFY2(result.err.contains("another user holds it"), result.err.constData());
        }
        QCOMPARE(holder.state(), QProcess::Running);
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
