// One wizard at a time: while one holds this user's lock, the start of another
// says so in one box and goes no further; the lock is free again once the
// holder has let go.

#include "app/startup.h"
#include "platform/instance_lock.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TstAppSingleWizard : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtimeDir;
    QStringList m_boxes; // "title|message"

private slots:
    void initTestCase()
    {
        // A wizard the developer has open does not count (Linux keeps the lock there).
        qputenv("XDG_RUNTIME_DIR", m_runtimeDir.path().toLocal8Bit());
        SetStartupErrorHandler(
            [this](const QString& title, const QString& message) { m_boxes << title + QLatin1Char('|') + message; });
    }

    void cleanupTestCase() { SetStartupErrorHandler({}); }

    void init() { m_boxes.clear(); }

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
};

QTEST_MAIN(TstAppSingleWizard)
#include "tst_app_single_wizard.moc"
