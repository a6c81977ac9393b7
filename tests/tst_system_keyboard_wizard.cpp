// The whole wizard by keys alone, on the real program on a virtual X display:
// Enter (Next), Ctrl+A (every device ticked), Enter (Next), Alt+S (Start
// Upgrade), the run to its end, Enter (Close, the default and focused button
// after a successful run). The simulator's trace shows both devices
// programmed, and the program ends with exit code 0 only at the last Enter.

#include "tests/support/test_support.h"
#include "tests/support/update_run_world.h"
#include "tests/support/virtual_display.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kTitle = QStringLiteral("Quorin Firmware update");

} // namespace

class TstSystemKeyboardWizard : public QObject {
    Q_OBJECT
    std::unique_ptr<TVirtualDisplay> m_display;
    QTemporaryDir m_workDir;
    QProcess m_program;

    QString TraceFile() const { return m_workDir.filePath(QStringLiteral("calls.trace")); }

    // The trace's calls without their time and thread: "name(args) = result in \"folder\"".
    QStringList Trace() const
    {
        QFile trace(TraceFile());
        if (!trace.open(QIODevice::ReadOnly))
            return {};
        QStringList calls;
        for (const QString& line : QString::fromUtf8(trace.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            calls << line.section(QLatin1Char(' '), 2);
        return calls;
    }

    // The run is over once the list is rebuilt after the last restart.
    bool RunEnded() const
    {
        const QStringList calls = Trace();
        int lastRestart = -1;
        for (int i = 0; i < calls.size(); ++i) {
            if (calls[i].startsWith(QLatin1String("cleanup_and_reset_zentu(")))
                lastRestart = i;
        }
        for (int i = lastRestart + 1; lastRestart >= 0 && i < calls.size(); ++i) {
            if (calls[i].startsWith(QLatin1String("busUnloadLibrary(")))
                return true;
        }
        return false;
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
        QVERIFY(m_workDir.isValid());
    }

    void cleanup() { StopProcess(m_program); }

    void cleanupTestCase() { m_display.reset(); }

    void wholeWizardByKeysAlone()
    {
        // Two devices, both fitting the package of the start folder.
        const QString scenario = m_workDir.filePath(QStringLiteral("scenario.txt"));
        QFile scenarioFile(scenario);
        QVERIFY(scenarioFile.open(QIODevice::WriteOnly));
        scenarioFile.write((run_world::Card(QStringLiteral("zmely_usb"), 0, QStringLiteral("11 22"), {}, 300) +
                            run_world::Card(QStringLiteral("zmely_usb"), 1, QStringLiteral("11 22"), {}, 300))
                               .toUtf8());
        scenarioFile.close();
        const QString folder = m_workDir.filePath(QStringLiteral("packages"));
        QVERIFY(run_world::WritePackage(folder, QStringLiteral(".:11:22")));

        QProcessEnvironment env = m_display->Environment(); // a lock of its own
        env.insert(QStringLiteral("ZELSIM_SCENARIO"), scenario);
        env.insert(QStringLiteral("ZELSIM_TRACE_FILE"), TraceFile());
        m_program.setProcessEnvironment(env);
        m_program.setWorkingDirectory(m_workDir.path());
        m_program.start(TestBinaryDir() + QStringLiteral("/zentuflash_gui"), {folder});
        QVERIFY(m_program.waitForStarted(5000));
        const QList<QByteArray> windows = m_display->WaitForWindows(m_program, kTitle);
        QCOMPARE(windows.size(), 1);
        const QByteArray& window = windows.first();

        for (const QString& keys : {QStringLiteral("Return"), QStringLiteral("ctrl+a"), QStringLiteral("Return")}) {
            Keys(window, keys);
            QVERIFY2(
                m_program.state() == QProcess::Running,
                qPrintable(QStringLiteral("the wizard ended at %1, exit code %2").arg(keys).arg(m_program.exitCode())));
        }
        Keys(window, QStringLiteral("alt+s"));
        for (int i = 0; i < 300 && !RunEnded() && m_program.state() == QProcess::Running; ++i)
            QTest::qWait(100);
        if (!RunEnded()) {
            for (const QString& call : Trace())
                qInfo().noquote() << call;
        }
        QVERIFY2(RunEnded(), "the run did not end; the library calls are above");
        QCOMPARE(m_program.state(), QProcess::Running);

        const QRegularExpression programmed(QStringLiteral("^DoProgramZentu\\(.*?(\\d+)\\) = 0 "));
        QStringList cards;
        for (const QString& call : Trace()) {
            const QRegularExpressionMatch match = programmed.match(call);
            if (match.hasMatch())
                cards << match.captured(1);
        }
        QCOMPARE(cards, QStringList({QStringLiteral("0"), QStringLiteral("1")}));

        Keys(window, QStringLiteral("Return"));
        // It may have ended while the key was sent.
        QVERIFY2(m_program.state() == QProcess::NotRunning || m_program.waitForFinished(10000),
                 "Enter after the run did not close the wizard");
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);
    }
};

QTEST_MAIN(TstSystemKeyboardWizard)
#include "tst_system_keyboard_wizard.moc"
