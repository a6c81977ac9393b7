// The real program on a virtual X display and the simulated libraries: a
// second start while a wizard of the same user runs shows one box, loads no
// device library, calls nothing and ends with code 0, whatever the two
// environments say; another user's wizard does not count; a wizard that was
// killed leaves no lock behind; and a lock that cannot be taken at all lets
// the wizard start, saying so on standard error.

#include "devlibs/loader.h"
#include "platform/instance_lock.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_display.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

const QString kTitle = QStringLiteral("Quorin Firmware update");
const QByteArray kCannotLock = "cannot be taken";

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

bool IsRoot()
{
    return ::geteuid() == 0;
}

// User ids that no one else's wizard has, apart for each run of the test.
uint UserOfItsOwn(int which)
{
    return 40000U + uint(QCoreApplication::applicationPid() % 10000) * 2U + uint(which);
}

// How one wizard is started.
struct TStart {
    QString trace;                // the simulator's trace file, in the working folder
    int user = -1;                // runs as this user id (setpriv); -1: as the test
    bool runtimeDir = true;       // with XDG_RUNTIME_DIR
    bool ownLock = true;          // with the test's lock name instead of the user's
    QString lockName = QString(); // with this lock name instead
};

} // namespace

Q_DECLARE_METATYPE(TStart)

class TstSystemSingleWizard : public QObject {
    Q_OBJECT
    std::unique_ptr<TVirtualDisplay> m_display;
    std::unique_ptr<QTemporaryDir> m_workDir;
    std::vector<std::unique_ptr<QTemporaryDir>> m_runtimeDirs;
    std::vector<std::unique_ptr<QProcess>> m_programs;

    QProcess& StartWizard(const TStart& start)
    {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = m_display->Environment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (start.runtimeDir) {
            m_runtimeDirs.push_back(std::make_unique<QTemporaryDir>());
            const QString dir = m_runtimeDirs.back()->path();
            if (start.user >= 0)
                ::chown(QFile::encodeName(dir).constData(), uid_t(start.user), gid_t(start.user));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
        }
        if (!start.lockName.isEmpty())
            env.insert(QString::fromLatin1(platform::kInstanceLockVariable), start.lockName);
        else if (!start.ownLock)
            env.remove(QString::fromLatin1(platform::kInstanceLockVariable));
        env.insert(QStringLiteral("ZELSIM_TRACE_FILE"), m_workDir->filePath(start.trace));
        program->setProcessEnvironment(env);
        program->setWorkingDirectory(m_workDir->path());
        const QString wizard = TestBinaryDir() + QStringLiteral("/zentuflash_gui");
        if (start.user >= 0) {
            const QString id = QString::number(start.user);
            program->start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                                       QStringLiteral("--clear-groups"), QStringLiteral("--"), wizard});
        } else {
            program->start(wizard, {});
        }
        program->waitForStarted(5000);
        m_programs.push_back(std::move(program));
        return *m_programs.back();
    }

    QByteArray Trace(const QString& traceFile) const { return ReadFile(m_workDir->filePath(traceFile)); }

    // The program went past the lock: its window and its device libraries.
    void VerifyRunsItsWindow(QProcess& wizard, const QString& traceFile)
    {
        QCOMPARE(m_display->WaitForWindows(wizard, kTitle).size(), 1);
        QVERIFY(LoadedLibraries(wizard).contains(BusLibraryFileName().toLocal8Bit()));
        QTRY_VERIFY(Trace(traceFile).contains("busInitializeLibrary"));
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

    void init()
    {
        m_workDir = std::make_unique<QTemporaryDir>();
        // Wizards of other users write their traces here too.
        QFile::setPermissions(m_workDir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                     QFileDevice::WriteOther | QFileDevice::ExeOther);
    }

    void cleanup()
    {
        for (const auto& program : m_programs) {
            program->kill();
            program->waitForFinished(5000);
        }
        m_programs.clear();
        m_runtimeDirs.clear();
    }

    void cleanupTestCase() { m_display.reset(); }

    // The second start's environment differs from the first's as a launcher,
    // sudo or su make it differ; the lock is the user's all the same.
    void secondStart_showsOneBoxCallsNothingAndEndsWithCode0_data()
    {
        QTest::addColumn<TStart>("first");
        QTest::addColumn<TStart>("second");
        QTest::newRow("same environment")
            << TStart{QStringLiteral("first.trace")} << TStart{QStringLiteral("second.trace")};
        QTest::newRow("the user's own lock, the second start without XDG_RUNTIME_DIR")
            << TStart{QStringLiteral("first.trace"), int(UserOfItsOwn(0)), true, false}
            << TStart{QStringLiteral("second.trace"), int(UserOfItsOwn(0)), false, false};
    }

    void secondStart_showsOneBoxCallsNothingAndEndsWithCode0()
    {
        QFETCH(TStart, first);
        QFETCH(TStart, second);
        if (first.user >= 0 && !IsRoot())
            QSKIP("runs the wizards as a user of their own, which needs root");
        QProcess& firstWizard = StartWizard(first);
        VerifyRunsItsWindow(firstWizard, first.trace);

        QProcess& secondWizard = StartWizard(second);
        const QList<QByteArray> boxes = m_display->WaitForWindows(secondWizard, kTitle);

        QCOMPARE(boxes.size(), 1);
        QCOMPARE(secondWizard.state(), QProcess::Running); // the box waits for the user
        const QByteArray loaded = LoadedLibraries(secondWizard);
        QVERIFY(loaded.contains("libQt6Widgets"));
        for (const QString& library : {BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()})
            QVERIFY2(!loaded.contains(library.toLocal8Bit()), qPrintable(library));
        m_display->XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(boxes.first()),
                            QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY2(secondWizard.waitForFinished(10000), "the second wizard did not end after its box was closed");
        QCOMPARE(secondWizard.exitStatus(), QProcess::NormalExit);
        QCOMPARE(secondWizard.exitCode(), 0);
        QVERIFY(!QFile::exists(m_workDir->filePath(second.trace)));
        QCOMPARE(firstWizard.state(), QProcess::Running);
    }

    // Two users, each with the lock of their own: neither keeps the other out.
    void anotherUsersWizard_doesNotCount()
    {
        if (!IsRoot())
            QSKIP("runs the wizards as two users of their own, which needs root");
        QProcess& first = StartWizard({QStringLiteral("first.trace"), int(UserOfItsOwn(0)), true, false});
        VerifyRunsItsWindow(first, QStringLiteral("first.trace"));

        QProcess& second = StartWizard({QStringLiteral("second.trace"), int(UserOfItsOwn(1)), true, false});

        VerifyRunsItsWindow(second, QStringLiteral("second.trace"));
        QCOMPARE(first.state(), QProcess::Running);
    }

    // A wizard killed outright leaves nothing that keeps the next one out.
    void lockOfAKilledWizard_isFreed()
    {
        QProcess& crashed = StartWizard({QStringLiteral("crashed.trace")});
        VerifyRunsItsWindow(crashed, QStringLiteral("crashed.trace"));
        crashed.kill();
        QVERIFY(crashed.waitForFinished(5000));

        QProcess& next = StartWizard({QStringLiteral("next.trace")});

        VerifyRunsItsWindow(next, QStringLiteral("next.trace"));
    }

    // A lock that cannot be taken at all: the wizard starts without a box and
    // says why on standard error.
    void lockThatCannotBeTaken_startsWithoutABoxAndSaysSo_data()
    {
        QTest::addColumn<bool>("heldByAnotherUser");
        QTest::addColumn<QString>("name");
        QTest::newRow("name too long for a socket") << false << QString(200, QLatin1Char('z'));
        QTest::newRow("name held by another user")
            << true << QStringLiteral("zentuflash-taken-%1").arg(QCoreApplication::applicationPid());
    }

    void lockThatCannotBeTaken_startsWithoutABoxAndSaysSo()
    {
        QFETCH(bool, heldByAnotherUser);
        QFETCH(QString, name);
        if (heldByAnotherUser) {
            if (!IsRoot())
                QSKIP("runs a wizard as another user, which needs root");
            QProcess& other = StartWizard({QStringLiteral("other.trace"), int(UserOfItsOwn(1)), true, true, name});
            VerifyRunsItsWindow(other, QStringLiteral("other.trace"));
        }
        TStart start{QStringLiteral("wizard.trace")};
        start.lockName = name;

        QProcess& wizard = StartWizard(start);

        VerifyRunsItsWindow(wizard, QStringLiteral("wizard.trace"));
        wizard.kill();
        QVERIFY(wizard.waitForFinished(5000));
        const QByteArray errors = wizard.readAllStandardError();
        QVERIFY2(errors.contains(kCannotLock), errors.constData());
    }
};

QTEST_MAIN(TstSystemSingleWizard)
#include "tst_system_single_wizard.moc"
