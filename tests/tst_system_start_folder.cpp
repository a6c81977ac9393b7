// The real program on a virtual X display, started on a folder from another
// working directory, as the file manager's "Open With" does: it lists the
// devices with the packages of that folder; a folder that does not exist
// gives one box, loads no device library and ends with exit code 1.

#include "tests/support/test_support.h"
#include "tests/support/virtual_display.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kTitle = QStringLiteral("Quorin Firmware update");

} // namespace

class TstSystemStartFolder : public QObject {
    Q_OBJECT
    std::unique_ptr<TVirtualDisplay> m_display;
    std::unique_ptr<QTemporaryDir> m_workDir;
    QProcess m_program;

    QString TraceFile() const { return m_workDir->filePath(QStringLiteral("calls.trace")); }

    void Start(const QString& folder)
    {
        QProcessEnvironment env = m_display->Environment();
        // A lock and simulated devices of this test's own.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_workDir->path());
        env.insert(QStringLiteral("ZENTUFLASH_INSTANCE_LOCK"),
                   QStringLiteral("zentuflash-tst_system_start_folder-%1").arg(QCoreApplication::applicationPid()));
        env.insert(QStringLiteral("ZELSIM_TRACE_FILE"), TraceFile());
        m_program.setProcessEnvironment(env);
        m_program.setWorkingDirectory(m_workDir->path());
        m_program.start(TestBinaryDir() + QStringLiteral("/zentuflash_gui"), {folder});
        QVERIFY(m_program.waitForStarted(5000));
    }

    void PressEscape(const QByteArray& window)
    {
        m_display->XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window),
                            QStringLiteral("key"), QStringLiteral("Escape")});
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

    void cleanup() { StopProcess(m_program); }

    void cleanupTestCase() { m_display.reset(); }

    // The demo folder's packages fit the simulated devices: each match call
    // answers 0 with that folder as the working directory.
    void packageFolder_isWhereTheWizardWorks()
    {
        const QString demo = QStringLiteral(ZF_SOURCE_DIR "/demo");
        Start(demo);
        const QList<QByteArray> windows = m_display->WaitForWindows(m_program, kTitle);
        QCOMPARE(windows.size(), 1);
        QFile trace(TraceFile());
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QByteArray calls = trace.readAll();
        QVERIFY2(calls.contains(QStringLiteral(") = 0 in \"%1\"").arg(demo).toUtf8()), calls.constData());
        PressEscape(windows.first());
        QVERIFY(m_program.waitForFinished(10000));
        QCOMPARE(m_program.exitCode(), 0);
    }

    void missingFolder_showsTheBoxAndEndsWithCode1()
    {
        const QString missing = m_workDir->filePath(QStringLiteral("no such folder"));
        Start(missing);
        const QList<QByteArray> boxes = m_display->WaitForWindows(m_program, kTitle);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(m_program.state(), QProcess::Running); // the box waits for the user
        PressEscape(boxes.first());
        QVERIFY2(m_program.waitForFinished(10000), "the program did not end after the box was closed");
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 1);
        QVERIFY(!QFile::exists(TraceFile())); // no device library was called
    }
};

QTEST_MAIN(TstSystemStartFolder)
#include "tst_system_start_folder.moc"
