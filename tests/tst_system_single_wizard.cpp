// The real program on a virtual X display and the simulated libraries: a
// second start while a wizard runs shows one box, loads no device library,
// calls nothing and ends with code 0; a lock left by a wizard that was killed
// does not keep the next one from starting.

#include "devlibs/loader.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_display.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kTitle = QStringLiteral("Quorin Firmware update");

// The wizard's lock file in the runtime folder given to the programs.
QString LockFile(const QTemporaryDir& runtimeDir)
{
    return runtimeDir.filePath(QStringLiteral("zentuflash_gui.lock"));
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The shared objects the process has loaded.
QByteArray LoadedLibraries(const QProcess& process)
{
    return ReadFile(QStringLiteral("/proc/%1/maps").arg(process.processId()));
}

} // namespace

class TstSystemSingleWizard : public QObject {
    Q_OBJECT
    std::unique_ptr<TVirtualDisplay> m_display;
    std::unique_ptr<QTemporaryDir> m_runtimeDir;
    std::unique_ptr<QTemporaryDir> m_workDir;
    std::vector<std::unique_ptr<QProcess>> m_programs;

    // Starts the wizard with its simulator's trace going to traceFile.
    QProcess& StartWizard(const QString& traceFile)
    {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = m_display->Environment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir->path());
        env.insert(QStringLiteral("ZELSIM_TRACE_FILE"), m_workDir->filePath(traceFile));
        program->setProcessEnvironment(env);
        program->setWorkingDirectory(m_workDir->path());
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(TestBinaryDir() + QStringLiteral("/zentuflash_gui"), {});
        program->waitForStarted(5000);
        m_programs.push_back(std::move(program));
        return *m_programs.back();
    }

    QByteArray Trace(const QString& traceFile) const { return ReadFile(m_workDir->filePath(traceFile)); }

private slots:
    void initTestCase()
    {
        if (!TVirtualDisplay::Available())
            QSKIP("needs Xvfb and xdotool");
        m_display = std::make_unique<TVirtualDisplay>();
        QString error;
        QVERIFY2(m_display->Start(error), qPrintable(error));
    }

    void init()
    {
        m_runtimeDir = std::make_unique<QTemporaryDir>();
        m_workDir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        for (const auto& program : m_programs) {
            program->kill();
            program->waitForFinished(5000);
        }
        m_programs.clear();
    }

    void cleanupTestCase() { m_display.reset(); }

    // The first wizard has run for a moment or for an hour: its lock counts all the same.
    void secondStart_showsOneBoxCallsNothingAndEndsWithCode0_data()
    {
        QTest::addColumn<int>("lockAgeSeconds");
        QTest::newRow("first wizard just started") << 0;
        QTest::newRow("first wizard open for an hour") << 3600;
    }

    void secondStart_showsOneBoxCallsNothingAndEndsWithCode0()
    {
        QFETCH(int, lockAgeSeconds);
        QProcess& first = StartWizard(QStringLiteral("first.trace"));
        QCOMPARE(m_display->WaitForWindows(first, kTitle).size(), 1);
        QVERIFY(LoadedLibraries(first).contains(BusLibraryFileName().toLocal8Bit()));
        QVERIFY(Trace(QStringLiteral("first.trace")).contains("busInitializeLibrary"));
        if (lockAgeSeconds > 0) {
            QFile lock(LockFile(*m_runtimeDir));
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-lockAgeSeconds),
                                     QFileDevice::FileModificationTime));
        }

        QProcess& second = StartWizard(QStringLiteral("second.trace"));
        const QList<QByteArray> boxes = m_display->WaitForWindows(second, kTitle);

        QCOMPARE(boxes.size(), 1);
        QCOMPARE(second.state(), QProcess::Running); // the box waits for the user
        const QByteArray loaded = LoadedLibraries(second);
        QVERIFY(loaded.contains("libQt6Widgets"));
        for (const QString& library : {BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()})
            QVERIFY2(!loaded.contains(library.toLocal8Bit()), qPrintable(library));
        m_display->XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(boxes.first()),
                            QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY2(second.waitForFinished(10000), "the second wizard did not end after its box was closed");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!QFile::exists(m_workDir->filePath(QStringLiteral("second.trace"))));
        QCOMPARE(first.state(), QProcess::Running);
    }

    // A wizard killed outright leaves its lock file; the next start takes it over.
    void lockOfAKilledWizard_isTakenOver()
    {
        QProcess& crashed = StartWizard(QStringLiteral("crashed.trace"));
        QCOMPARE(m_display->WaitForWindows(crashed, kTitle).size(), 1);
        crashed.kill();
        QVERIFY(crashed.waitForFinished(5000));
        QVERIFY(QFile::exists(LockFile(*m_runtimeDir)));

        QProcess& next = StartWizard(QStringLiteral("next.trace"));

        QCOMPARE(m_display->WaitForWindows(next, kTitle).size(), 1);
        QVERIFY(LoadedLibraries(next).contains(BusLibraryFileName().toLocal8Bit()));
        QVERIFY(Trace(QStringLiteral("next.trace")).contains("busInitializeLibrary"));
    }
};

QTEST_MAIN(TstSystemSingleWizard)
#include "tst_system_single_wizard.moc"
