// The window-less device notices of zentuflash, on Windows (under Wine): a
// hidden top-level window of its own answers WM_DEVICECHANGE with 1 at once
// and calls back from the next turn of the event loop, never inside the sent
// message; the wait for restarted devices lists them at once on such a notice.

#include "platform/device_notices.h"
#include "tests/support/notice_wait.h"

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
        const notice_wait::TResult result =
            notice_wait::RunWokenBy([] { SendMessageW(NoticeWindow(), WM_DEVICECHANGE, kDevNodesChanged, 0); });
        if (result.TooBusy())
            QSKIP("a machine this busy made the first listing after the device was back");
        QVERIFY2(result.Fault().isEmpty(), qPrintable(result.Fault()));
    }
};

QTEST_GUILESS_MAIN(TstWinDeviceNotices)
#include "tst_win_device_notices.moc"
