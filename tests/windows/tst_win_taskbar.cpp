// The taskbar button through the shell's own interface, on the windows
// platform (under Wine on a virtual X display): a run's calls go through
// ITaskbarList3 without a complaint, and the end's notification is the
// balloon of a tray icon that stays until the user is back.

#include "platform/taskbar.h"

#include <QIcon>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QtTest>

#include <memory>

class TstWinTaskbar : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows")); }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle(QStringLiteral("Quorin Firmware update"));
        m_window->setWindowIcon(QIcon(QStringLiteral(":/icons/zentuflash.svg")));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void runOnTheButton_data()
    {
        QTest::addColumn<bool>("failure");
        QTest::newRow("success") << false;
        QTest::newRow("failure") << true;
    }

    void runOnTheButton()
    {
        QFETCH(bool, failure);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        std::unique_ptr<platform::TTaskbar> taskbar = platform::MakeTaskbar(*m_window, QStringLiteral("zentuflash"));

        taskbar->ShowProgress(0, 1);
        taskbar->ShowProgress(0, 2);
        taskbar->ShowProgress(1, 2);
        if (failure)
            taskbar->ShowFailed();
        else
            taskbar->ShowProgress(2, 2);
        taskbar->CallForAttention();
        taskbar->Notify(failure ? QStringLiteral("Firmware update finished: Failure!")
                                : QStringLiteral("Firmware update finished: Success!"),
                        QStringLiteral("Devices in this run: 2"), failure);
        const QList<QSystemTrayIcon*> trays = m_window->findChildren<QSystemTrayIcon*>();
        QCOMPARE(trays.size(), QSystemTrayIcon::isSystemTrayAvailable() ? 1 : 0);
        for (const QSystemTrayIcon* tray : trays)
            QVERIFY(tray->isVisible());

        taskbar->Clear();
        QCOMPARE(m_window->findChildren<QSystemTrayIcon*>().size(), 0);
        // A next run starts from the normal state, whatever the last one left.
        taskbar->ShowProgress(0, 1);
        taskbar.reset();
    }
};

QTEST_MAIN(TstWinTaskbar)
#include "tst_win_taskbar.moc"
