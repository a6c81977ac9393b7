// WM_DEVICECHANGE as Windows sends it, on the windows platform (under Wine on a
// virtual X display): the main window answers 1 and rebuilds its list once per
// message, not during an update run, and a message that every top-level
// window gets rebuilds it once, not once per window.

#include "app/main_form.h"
#include "tests/support/main_form_access.h"
#include "tests/support/plug_world.h"
#include "tests/support/sim_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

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

        QCOMPARE(SimFixture::Calls(QStringLiteral("busGetNumberOfChannels")).size(), duringRun ? 0 : 1);
        QCOMPARE(m_form->ListView->topLevelItemCount(), duringRun ? 1 : 2);
    }
};

QTEST_MAIN(TstWinDeviceChange)
#include "tst_win_device_change.moc"
