// One wizard at a time: while one holds this user's lock, the start of another
// says so in one box and goes no further; the lock is free again once the
// holder has let go; a lock that cannot be taken at all lets the wizard start.

#include "app/startup.h"
#include "platform/instance_lock.h"

#include <QtTest>

#include <memory>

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
};

QTEST_MAIN(TstAppSingleWizard)
#include "tst_app_single_wizard.moc"
