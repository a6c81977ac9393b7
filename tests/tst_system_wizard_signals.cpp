// The real wizard on a virtual X display, asked to end by a signal while the
// simulator holds a device's programming call, as a closed terminal, a
// session or service manager and Ctrl+C ask it: the call finishes, no
// further device is started, every ticked device is restarted, the run's
// result is recorded, and then the wizard ends. A signal it was started with
// ignored (nohup) stays ignored: the run goes on to its end, and the window
// stays. A standard error whose reader has gone ends nothing either.

#include "tests/support/held_pipe.h"
#include "tests/support/test_support.h"
#include "tests/support/update_run_world.h"
#include "tests/support/virtual_display.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include <unistd.h>

namespace {

const QString kTitle = QStringLiteral("Quorin Firmware update");

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const char* SignalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

} // namespace

class TstSystemWizardSignals : public QObject {
    Q_OBJECT
    std::unique_ptr<TVirtualDisplay> m_display;
    std::unique_ptr<QTemporaryDir> m_workDir;
    std::unique_ptr<QProcess> m_program;

    QString Runs() const { return m_workDir->filePath(QStringLiteral("state/zentuflash/runs")); }

    // The run's record, once there is one.
    QString Record() const
    {
        const QStringList records = QDir(Runs()).entryList({QStringLiteral("*.log")});
        return records.size() == 1 ? ReadText(QDir(Runs()).filePath(records.first())) : QString();
    }

    // The trace's calls of function, without their time and thread.
    QStringList Calls(const QString& function) const
    {
        QStringList calls;
        for (const QString& line :
             ReadText(m_workDir->filePath(QStringLiteral("calls.trace"))).split('\n', Qt::SkipEmptyParts)) {
            const QString call = line.section(QLatin1Char(' '), 2);
            if (call.startsWith(function + QLatin1Char('(')))
                calls << call;
        }
        return calls;
    }

    void Keys(const QByteArray& window, const QString& keys)
    {
        m_display->XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window),
                            QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), keys});
        QTest::qWait(400); // an access key clicks its button a moment later
    }

private slots:
    void initTestCase()
    {
        if (!TVirtualDisplay::Available())
            QSKIP("needs Xvfb and xdotool");
        m_display = std::make_unique<TVirtualDisplay>();
        QString error;
        QVERIFY2(m_display->Start(error), qPrintable(error));
    }

    void init() { m_workDir = std::make_unique<QTemporaryDir>(); }

    void cleanup()
    {
        if (m_program)
            StopProcess(*m_program);
        m_program.reset();
    }

    void cleanupTestCase() { m_display.reset(); }

    // The terminal it was started from is gone, and with it the reader of its
    // standard error: a message written there (here the lock's warning at
    // the start) fails instead of ending the wizard.
    void closedStandardError_endsNothing()
    {
        THeldPipe pipe;
        QVERIFY(pipe.Valid());
        pipe.CloseReadEnd();
        QProcessEnvironment env = m_display->Environment();
        env.insert(QStringLiteral("ZENTUFLASH_INSTANCE_LOCK"), QString(200, QLatin1Char('z'))); // too long: a warning
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(env);
        m_program->setWorkingDirectory(m_workDir->path());
        pipe.AttachAsStandardError(*m_program);
        m_program->start(TestBinaryDir() + QStringLiteral("/zentuflash_gui"), {});
        QVERIFY(m_program->waitForStarted(5000));
        pipe.CloseWriteEnd();

        const QList<QByteArray> windows = m_display->WaitForWindows(*m_program, kTitle);

        QVERIFY2(m_program->state() == QProcess::Running, qPrintable(QStringLiteral("ended: exit status %1, code %2")
                                                                         .arg(int(m_program->exitStatus()))
                                                                         .arg(m_program->exitCode())));
        QCOMPARE(windows.size(), 1);
    }

    void signalDuringTheRun_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("ignoredAtStart");
        QTest::newRow("SIGHUP: the terminal it was started from was closed") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM: a session or service manager") << int(SIGTERM) << false;
        QTest::newRow("SIGINT: Ctrl+C in that terminal") << int(SIGINT) << false;
        QTest::newRow("SIGHUP ignored at start (nohup)") << int(SIGHUP) << true;
    }

    void signalDuringTheRun()
    {
        QFETCH(int, signal);
        QFETCH(bool, ignoredAtStart);
        const QString scenario = m_workDir->filePath(QStringLiteral("scenario.txt"));
        QFile scenarioFile(scenario);
        QVERIFY(scenarioFile.open(QIODevice::WriteOnly));
        scenarioFile.write((run_world::Card(QStringLiteral("zmely_usb"), 0, QStringLiteral("11 22"), {}, 1500) +
                            run_world::Card(QStringLiteral("zmely_usb"), 1, QStringLiteral("11 22"), {}, 1500))
                               .toUtf8());
        scenarioFile.close();
        const QString folder = m_workDir->filePath(QStringLiteral("packages"));
        QVERIFY(run_world::WritePackage(folder, QStringLiteral(".:11:22")));
        QProcessEnvironment env = m_display->Environment(); // a lock of its own
        env.insert(QStringLiteral("ZELSIM_SCENARIO"), scenario);
        env.insert(QStringLiteral("ZELSIM_TRACE_FILE"), m_workDir->filePath(QStringLiteral("calls.trace")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_workDir->filePath(QStringLiteral("state")));
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(env);
        m_program->setWorkingDirectory(m_workDir->path());
        if (ignoredAtStart)
            m_program->setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
        m_program->start(TestBinaryDir() + QStringLiteral("/zentuflash_gui"), {folder});
        QVERIFY(m_program->waitForStarted(5000));
        const QList<QByteArray> windows = m_display->WaitForWindows(*m_program, kTitle);
        QCOMPARE(windows.size(), 1);
        for (const QString& keys :
             {QStringLiteral("Return"), QStringLiteral("ctrl+a"), QStringLiteral("Return"), QStringLiteral("alt+s")})
            Keys(windows.first(), keys);
        // Held: the first device's programming call has written its first block.
        QTRY_VERIFY_WITH_TIMEOUT(Record().contains(QStringLiteral("Writing block 1/2")), 30000);
        QVERIFY(Calls(QStringLiteral("DoProgramZentu")).isEmpty());

        QCOMPARE(::kill(pid_t(m_program->processId()), signal), 0);

        if (ignoredAtStart) {
            QTRY_VERIFY_WITH_TIMEOUT(Record().contains(QStringLiteral("\nEnded: ")), 30000);
            QCOMPARE(Calls(QStringLiteral("DoProgramZentu")).size(), 2);
            QCOMPARE(m_program->state(), QProcess::Running); // the window stays after the run
            Keys(windows.first(), QStringLiteral("Return")); // Close, the default button after success
            QVERIFY(m_program->state() == QProcess::NotRunning || m_program->waitForFinished(10000));
            QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
            QCOMPARE(m_program->exitCode(), 0);
            return;
        }
        QVERIFY2(m_program->waitForFinished(30000), "the wizard did not end after the run");
        QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program->exitCode(), 0);
        const QStringList programmed = Calls(QStringLiteral("DoProgramZentu"));
        QCOMPARE(programmed.size(), 1); // returned, and no later device
        QVERIFY2(programmed.first().startsWith(QStringLiteral("DoProgramZentu(\"zmely\", 0) = 0 ")),
                 qPrintable(programmed.first()));
        QCOMPARE(Calls(QStringLiteral("cleanup_and_reset_zentu")).size(), 2);
        const QString text = Record();
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\nStop requested: %1 at [-0-9T:]+Z, during device 1 "
                                                                 "\\(serial 100000\\);")
                                                      .arg(QLatin1String(SignalName(signal))))),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("serial 100011: not started: the run was stopped")));
        QVERIFY(text.contains(QStringLiteral("\nEnded: ")));
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        // What ran: the wizard, on the libraries beside it; no exit code.
        QVERIFY2(text.contains(QStringLiteral("\nCommand: wizard\n")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("\nLibrary: ") + TestBinaryDir() + QLatin1Char('/')), 3);
        QVERIFY(!text.contains(QStringLiteral("Exit code")));
    }
};

QTEST_MAIN(TstSystemWizardSignals)
#include "tst_system_wizard_signals.moc"
