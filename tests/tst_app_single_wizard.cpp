// One wizard at a time: while one holds this user's lock, the start of another
// says so in one box and goes no further; the lock is free again once the
// holder has let go; a lock that cannot be taken at all lets the wizard start;
// a name of ours that is bound but does not answer is never taken as free.

#include "app/startup.h"
#include "platform/instance_lock.h"

#include <QtTest>

#include <memory>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <thread>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A kernel without socket diagnostics, for the calling thread (and only it):
// socket(AF_NETLINK, ...) fails. False when the filter cannot be installed.
bool RefuseNetlinkOnThisThread()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return false;
    const int probe = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe >= 0)
        ::close(probe);
    return probe < 0;
}

} // namespace
#endif

class TstAppSingleWizard : public QObject {
    Q_OBJECT
    QStringList m_boxes; // "title|message"

    static QByteArray LockName()
    {
        return "zentuflash-test-app-" + QByteArray::number(QCoreApplication::applicationPid());
    }

private slots:
    void initTestCase()
    {
        // A wizard the developer has open does not count.
        qputenv(platform::kInstanceLockVariable, LockName());
        SetStartupErrorHandler(
            [this](const QString& title, const QString& message) { m_boxes << title + QLatin1Char('|') + message; });
    }

    void cleanupTestCase() { SetStartupErrorHandler({}); }

    void init()
    {
        m_boxes.clear();
        qputenv(platform::kInstanceLockVariable, LockName());
    }

    void noOtherWizard_takesTheLockWithoutABox()
    {
        const std::unique_ptr<platform::TInstanceLock> lock = LockSingleWizard();
        QVERIFY(lock);
        QVERIFY(lock->IsHeld());
        QVERIFY(m_boxes.isEmpty());
    }

    void anotherWizardRuns_oneBoxAndNoLock()
    {
        const platform::TInstanceLock first;
        QVERIFY(first.IsHeld());

        const std::unique_ptr<platform::TInstanceLock> second = LockSingleWizard();

        QVERIFY(!second);
        QCOMPARE(m_boxes,
                 QStringList{QStringLiteral("Quorin Firmware update|The firmware update wizard is already running.")});
    }

    void theFirstWizardEnds_theNextStartTakesTheLock()
    {
        auto first = std::make_unique<platform::TInstanceLock>();
        QVERIFY(first->IsHeld());
        first.reset();

        const std::unique_ptr<platform::TInstanceLock> next = LockSingleWizard();

        QVERIFY(next);
        QVERIFY(m_boxes.isEmpty());
    }

    // A name the system cannot take as a lock: no box, the lock "held" so that
    // the wizard starts, and a warning on standard error.
    void lockThatCannotBeTaken_startsWithAWarningAndNoBox()
    {
#ifdef Q_OS_WIN
        QSKIP("a Windows mutex takes a name this long");
#endif
        qputenv(platform::kInstanceLockVariable, QByteArray(200, 'z'));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be taken.*starts without it")));

        const std::unique_ptr<platform::TInstanceLock> lock = LockSingleWizard();

        QVERIFY(lock);
        QVERIFY(lock->IsHeld());
        QVERIFY(m_boxes.isEmpty());
    }

    void unansweredNameOfOurs_isNotFree_data()
    {
        QTest::addColumn<bool>("diagnostics"); // the kernel names the socket's owner
        QTest::newRow("the kernel names the owner") << true;
        QTest::newRow("a kernel without socket diagnostics") << false;
    }

    // Bound but not listening, as a wizard between its bind and its listen (or
    // with its queue full, when two start at once): our own user's, so held.
    void unansweredNameOfOurs_isNotFree()
    {
#ifdef Q_OS_WIN
        QSKIP("a Windows mutex has no such state");
#else
        QFETCH(bool, diagnostics);
        const QByteArray name = LockName();
        const int bound = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(bound >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
        QCOMPARE(::bind(bound, reinterpret_cast<const sockaddr*>(&address), length), 0);

        bool filtered = true;
        int held = -1;
        std::thread([&] {
            if (!diagnostics && !RefuseNetlinkOnThisThread()) {
                filtered = false;
                return;
            }
            const platform::TInstanceLock lock;
            held = lock.IsHeld() ? 1 : 0;
        }).join();
        ::close(bound);

        if (!filtered)
            QSKIP("seccomp filters cannot be installed here");
        QCOMPARE(held, 0);
#endif
    }
};

QTEST_MAIN(TstAppSingleWizard)
#include "tst_app_single_wizard.moc"
