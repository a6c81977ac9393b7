// The window-less device notices of zentuflash, on Windows (under Wine): a
// hidden top-level window of its own answers WM_DEVICECHANGE with 1 at once
// and calls back from the next turn of the event loop, never inside the sent
// message; the wait for restarted devices lists them at once on such a notice.

#include "platform/device_notices.h"
#include "tests/support/sim_fixture.h"
#include "update/confirm_wait.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <string_view>

#include <windows.h>

namespace {

constexpr WPARAM kDevNodesChanged = 0x0007; // DBT_DEVNODES_CHANGED

// The notices' window among the top-level windows of this thread.
HWND NoticeWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (std::wstring_view(name) != L"ZentuflashDeviceNotices")
                return TRUE;
            *reinterpret_cast<HWND*>(data) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

class TstWinDeviceNotices : public QObject {
    Q_OBJECT

private slots:
    void noticeIsAnsweredAtOnce_calledBackFromTheLoop()
    {
        int calls = 0;
        const platform::TDeviceNotices notices([&calls] { ++calls; });
        QVERIFY(notices.IsActive());
        const HWND window = NoticeWindow();
        QVERIFY(window != nullptr);
        QVERIFY(!IsWindowVisible(window));

        QCOMPARE(SendMessageW(window, WM_DEVICECHANGE, kDevNodesChanged, 0), LRESULT(TRUE));
        QCOMPARE(calls, 0); // not inside the sent message
        QTRY_COMPARE(calls, 1);
        SendMessageW(window, WM_DEVICECHANGE, kDevNodesChanged, 0);
        SendMessageW(window, WM_DEVICECHANGE, kDevNodesChanged, 0);
        QTRY_COMPARE(calls, 3);
    }

    // Two at once (a wait inside a wait never happens, but a second object
    // must not fail on the class the first one registered); gone with the object.
    void secondObject_andGone()
    {
        int first = 0;
        int second = 0;
        {
            const platform::TDeviceNotices a([&first] { ++first; });
            const platform::TDeviceNotices b([&second] { ++second; });
            QVERIFY(a.IsActive());
            QVERIFY(b.IsActive());
        }
        QCOMPARE(NoticeWindow(), HWND(nullptr));
        const platform::TDeviceNotices again([&first] { ++first; });
        QVERIFY(again.IsActive());
        SendMessageW(NoticeWindow(), WM_DEVICECHANGE, kDevNodesChanged, 0);
        QTRY_COMPARE(first, 1);
        QCOMPARE(second, 0);
    }

    // With a poll longer than the deadline, the wait ends before its deadline
    // only through the notice.
    void confirmWait_listsAtOnceOnANotice()
    {
        const int awayMs = 500;
        const int timeoutMs = 30000;
        QVERIFY2(SimFixture::Reset(QStringLiteral("[card]\nname = Quorin USB/2 back\ndriver = zmely_usb\n"
                                                  "card_number = 0\nserial = 210417\nfirmware = 3.12.415\n"
                                                  "identity = 11 22\nreappear_ms = %1\n")
                                       .arg(awayMs)),
                 qPrintable(SimFixture::LastError()));
        const TDeviceLibs& libs = SimFixture::Libs();
        libs.busUnloadLibrary();
        libs.busInitializeLibrary();
        libs.cleanup_and_reset_zentu("zmely", 0); // away for awayMs
        update::TConfirmWatch watch({update::TConfirmTarget{0, QStringLiteral("210417"), QString(),
                                                            QStringLiteral("3.12.415"), QString(), false}},
                                    timeoutMs);
        update::TConfirmWait wait(libs, QStringLiteral("."), watch, {}, 10 * timeoutMs);
        QTimer::singleShot(2 * awayMs, [] { SendMessageW(NoticeWindow(), WM_DEVICECHANGE, kDevNodesChanged, 0); });
        QElapsedTimer clock;
        clock.start();

        const QList<update::TConfirmDecision> decisions = wait.Run();

        QCOMPARE(decisions.size(), 1);
        QCOMPARE(decisions.first().outcome, update::TConfirmOutcome::Confirmed);
        if (wait.Listings() == 1)
            QSKIP("a machine this busy made the first listing after the device was back");
        QCOMPARE(wait.Listings(), 2); // at the start (still away), then on the notice
        QVERIFY2(clock.elapsed() < timeoutMs, "the wait ran to its deadline: the notice did not wake it");
    }
};

QTEST_GUILESS_MAIN(TstWinDeviceNotices)
#include "tst_win_device_notices.moc"
