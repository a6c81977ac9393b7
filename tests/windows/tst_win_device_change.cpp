// WM_DEVICECHANGE as Windows sends it, on the windows platform (under Wine on a
// virtual X display): the main window answers 1 at once and rebuilds its list
// once per message from the next turn of the event loop, never inside the sent
// message, and not during an update run; a message that every top-level window
// gets rebuilds it once, not once per window.

#include "app/main_form.h"
#include "platform/device_notifier.h"
#include "tests/support/main_form_access.h"
#include "tests/support/plug_world.h"
#include "tests/support/sim_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <thread>

#include <windows.h>

namespace {
constexpr WPARAM kDevNodesChanged = 0x0007; // DBT_DEVNODES_CHANGED
} // namespace

class TstWinDeviceChange : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_oldDir;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<QWidget> m_otherWindow; // another top-level window of the program

    QString Trigger() const { return m_dir.filePath(QStringLiteral("plugged")); }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
        m_oldDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(m_oldDir); }

    void init()
    {
        QFile::remove(Trigger());
        QVERIFY2(SimFixture::Reset(PlugWorld(Trigger())), qPrintable(SimFixture::LastError()));
        m_form = std::make_unique<TMainForm>(SimFixture::Libs());
        m_form->show();
        m_otherWindow = std::make_unique<QWidget>();
        m_otherWindow->setWindowTitle(QStringLiteral("Other window"));
        m_otherWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QVERIFY(QTest::qWaitForWindowExposed(m_otherWindow.get()));
        QCOMPARE(m_form->ListView->topLevelItemCount(), 1);
    }

    void cleanup()
    {
        m_otherWindow.reset();
        m_form.reset();
    }

    void deviceChange_data()
    {
        QTest::addColumn<bool>("broadcast");
        QTest::addColumn<bool>("duringRun");
        QTest::newRow("to the window") << false << false;
        QTest::newRow("to the window during a run") << false << true;
        QTest::newRow("to every top-level window") << true << false;
        QTest::newRow("to every top-level window during a run") << true << true;
    }

    void deviceChange()
    {
        QFETCH(bool, broadcast);
        QFETCH(bool, duringRun);
        TMainFormTestAccess::DoNotUpdateList(*m_form) = duringRun;
        QFile plugged(Trigger());
        QVERIFY(plugged.open(QIODevice::WriteOnly));
        plugged.close();
        SimFixture::ClearTrace();

        const HWND window = reinterpret_cast<HWND>(m_form->winId());
        if (broadcast) {
            DWORD_PTR ignored = 0;
            QVERIFY(SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, kDevNodesChanged, 0, SMTO_ABORTIFHUNG, 5000,
                                        &ignored) != 0);
        } else {
            QCOMPARE(SendMessageW(window, WM_DEVICECHANGE, kDevNodesChanged, 0), LRESULT(1));
        }
        // Answered before the rebuild.
        QCOMPARE(SimFixture::Calls(QStringLiteral("busGetNumberOfChannels")).size(), 0);
        QCOMPARE(m_form->ListView->topLevelItemCount(), 1);

        QCoreApplication::processEvents();
        QCOMPARE(SimFixture::Calls(QStringLiteral("busGetNumberOfChannels")).size(), duringRun ? 0 : 1);
        QCOMPARE(m_form->ListView->topLevelItemCount(), duringRun ? 1 : 2);
    }

    // As the system sends it, from another thread while this one waits in its
    // event loop: the change is reported once, outside the sent message, where
    // a device library may make outgoing COM calls.
    void changeReportedOutsideTheSentMessage()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<DWORD> sendStates; // InSendMessageEx at each report
        const platform::TDeviceNotifier notifier(&window, [&] { sendStates << InSendMessageEx(nullptr); });
        const HWND handle = reinterpret_cast<HWND>(window.winId());
        LRESULT answer = 0;
        std::thread sender([&] { answer = SendMessageW(handle, WM_DEVICECHANGE, kDevNodesChanged, 0); });
        QTRY_COMPARE(sendStates.size(), 1);
        sender.join();
        QCOMPARE(answer, LRESULT(1));
        QCOMPARE(sendStates.first(), DWORD(ISMEX_NOSEND));
        QTest::qWait(100);
        QCOMPARE(sendStates.size(), 1);
    }
};

QTEST_MAIN(TstWinDeviceChange)
#include "tst_win_device_change.moc"
