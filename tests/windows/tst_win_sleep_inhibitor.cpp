// Keeping Windows awake during an update, on the windows platform (under Wine
// on a virtual X display): the thread's execution state asks for the system
// while the inhibitor is held and for nothing once it is let go, and a shutdown
// is refused only meanwhile; a suspend that comes all the same (the lid, Start >
// Sleep) gives one line for the run's log.

#include "platform/sleep_inhibitor.h"

#include <QWidget>
#include <QtTest>

#include <memory>

#include <windows.h>

namespace {

// The execution state in force; setting it again changes nothing.
EXECUTION_STATE CurrentState(EXECUTION_STATE assumed)
{
    return SetThreadExecutionState(assumed);
}

// What the window answers when Windows asks whether the session may end.
LRESULT QueryEndSession(QWidget& window)
{
    return SendMessageW(reinterpret_cast<HWND>(window.winId()), WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
}

bool RunsUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace

class TstWinSleepInhibitor : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows")); }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void executionStateWhileHeldAndAfter_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("let go early") << true;
        QTest::newRow("destroyed") << false;
    }

    void executionStateWhileHeldAndAfter()
    {
        QFETCH(bool, released);
        {
            platform::TSleepInhibitor inhibitor(m_window->winId(), QStringLiteral("zentuflash_gui"),
                                                QStringLiteral("Updating the firmware"));
            QVERIFY(inhibitor.IsHeld());
            QCOMPARE(CurrentState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED),
                     EXECUTION_STATE(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
            QCOMPARE(QueryEndSession(*m_window), LRESULT(FALSE));
            if (released) {
                inhibitor.Release();
                QVERIFY(!inhibitor.IsHeld());
                QCOMPARE(CurrentState(ES_CONTINUOUS), EXECUTION_STATE(ES_CONTINUOUS));
            }
        }
        QCOMPARE(CurrentState(ES_CONTINUOUS), EXECUTION_STATE(ES_CONTINUOUS));
        QCOMPARE(QueryEndSession(*m_window), LRESULT(TRUE));
    }

    // The system tells every top-level window of a suspend with
    // WM_POWERBROADCAST; sent here as it would send it.
    void suspendWhileHeldGivesOneLine_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<bool>("toTheRunsWindow");
        QTest::addColumn<bool>("released");
        QTest::addColumn<int>("lines");
        QTest::newRow("suspend") << int(PBT_APMSUSPEND) << true << false << 1;
        QTest::newRow("suspend, to another window") << int(PBT_APMSUSPEND) << false << false << 0;
        QTest::newRow("suspend after the run") << int(PBT_APMSUSPEND) << true << true << 0;
        QTest::newRow("resume") << int(PBT_APMRESUMEAUTOMATIC) << true << false << 0;
        QTest::newRow("power source changed") << int(PBT_APMPOWERSTATUSCHANGE) << true << false << 0;
    }

    void suspendWhileHeldGivesOneLine()
    {
        QFETCH(int, event);
        QFETCH(bool, toTheRunsWindow);
        QFETCH(bool, released);
        QFETCH(int, lines);
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QStringList log;
        platform::TSleepInhibitor inhibitor(m_window->winId(), QStringLiteral("zentuflash_gui"),
                                            QStringLiteral("Updating the firmware"),
                                            [&log](const QString& line) { log << line; });
        if (released)
            inhibitor.Release();
        const QWidget& target = toTheRunsWindow ? *m_window : other;
        SendMessageW(reinterpret_cast<HWND>(target.winId()), WM_POWERBROADCAST, WPARAM(event), 0);
        QCOMPARE(log.size(), lines);
        if (lines > 0)
            QCOMPARE(log.first(), QStringLiteral("The computer is going to sleep while a device is being programmed."));
    }

    // The reason is what a user sees on the shutdown screen.
    void shutdownShowsTheReason()
    {
        if (RunsUnderWine())
            QSKIP("Wine has no ShutdownBlockReasonQuery: a call to it ends the program");
        platform::TSleepInhibitor inhibitor(m_window->winId(), QStringLiteral("zentuflash_gui"),
                                            QStringLiteral("Updating the firmware"));
        wchar_t reason[256] = {};
        DWORD length = ARRAYSIZE(reason);
        QVERIFY(ShutdownBlockReasonQuery(reinterpret_cast<HWND>(m_window->winId()), reason, &length));
        QCOMPARE(QString::fromWCharArray(reason), QStringLiteral("Updating the firmware"));
        inhibitor.Release();
        length = ARRAYSIZE(reason);
        QVERIFY(!ShutdownBlockReasonQuery(reinterpret_cast<HWND>(m_window->winId()), reason, &length));
    }
};

QTEST_MAIN(TstWinSleepInhibitor)
#include "tst_win_sleep_inhibitor.moc"
