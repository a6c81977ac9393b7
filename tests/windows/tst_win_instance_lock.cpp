// The one-wizard lock as Windows keeps it, in one process: a named mutex that
// another wizard holds, or that this user may not open (a wizard started as
// administrator or as another user), refuses the start; a refused start keeps
// nothing that would refuse a later one.

#include "platform/instance_lock.h"

#include <QCoreApplication>
#include <QtTest>

#include <memory>

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

namespace {

// A mutex of the given name whose security descriptor grants nobody anything,
// as one made by an elevated wizard looks to a wizard of normal rights.
HANDLE MutexDenyingEveryone(const QString& name)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:", SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    const HANDLE mutex = CreateMutexW(&attributes, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    LocalFree(descriptor);
    return mutex;
}

// A lock name of this test run, away from any wizard the developer has open.
QString LockName(const char* which)
{
    return QStringLiteral("zentuflash-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(which));
}

} // namespace

class TstWinInstanceLock : public QObject {
    Q_OBJECT

private slots:
    void init() { qputenv("ZENTUFLASH_INSTANCE_LOCK", LockName(QTest::currentDataTag()).toUtf8()); }

    void cleanup() { qunsetenv("ZENTUFLASH_INSTANCE_LOCK"); }

    // holder: what has the name when the wizard starts.
    void startIsRefusedWhileTheNameIsTaken_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("held");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("another wizard") << "wizard" << false;
        QTest::newRow("a wizard of another lock name") << "other name" << true;
        QTest::newRow("a mutex this user may not open") << "denying" << false;
    }

    void startIsRefusedWhileTheNameIsTaken()
    {
        QFETCH(QString, holder);
        QFETCH(bool, held);
        std::unique_ptr<platform::TInstanceLock> first;
        HANDLE denying = nullptr;
        if (holder == QLatin1String("wizard")) {
            first = std::make_unique<platform::TInstanceLock>();
        } else if (holder == QLatin1String("other name")) {
            qputenv("ZENTUFLASH_INSTANCE_LOCK", LockName("elsewhere").toUtf8());
            first = std::make_unique<platform::TInstanceLock>();
            qputenv("ZENTUFLASH_INSTANCE_LOCK", LockName(QTest::currentDataTag()).toUtf8());
        } else if (holder == QLatin1String("denying")) {
            denying = MutexDenyingEveryone(QStringLiteral("Global\\") + LockName(QTest::currentDataTag()));
            QVERIFY(denying != nullptr);
        }
        QVERIFY(!first || first->IsHeld());

        const platform::TInstanceLock lock;
        if (denying != nullptr)
            CloseHandle(denying);
        QCOMPARE(lock.IsHeld(), held);
    }

    // The refused wizard still shows its box when the first one ends; a third
    // start then runs.
    void refusedStartKeepsNothing()
    {
        auto first = std::make_unique<platform::TInstanceLock>();
        QVERIFY(first->IsHeld());
        const platform::TInstanceLock refused;
        QVERIFY(!refused.IsHeld());
        first.reset();
        const platform::TInstanceLock third;
        QVERIFY(third.IsHeld());
    }
};

QTEST_GUILESS_MAIN(TstWinInstanceLock)
#include "tst_win_instance_lock.moc"
