// The program itself on the windows platform (under Wine on a virtual X
// display): without a device library, or with one lacking a function, it shows
// one message box; Esc closes it and the program ends with exit code 1; so
// does a start on a folder that does not exist, loading no device library. A
// second start while a wizard runs shows one box and ends with exit code 0.

#include "devlibs/loader.h"
#include "tests/support/fake_libraries.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace {

const QString kTitle = QStringLiteral("Quorin Firmware update");

struct TSearch {
    DWORD processId;
    QList<HWND> found;
};

// The visible top-level windows of the process with the program's title: the
// wizard or one of its boxes.
QList<HWND> WindowsOf(qint64 processId)
{
    TSearch search{DWORD(processId), {}};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<TSearch*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t title[128] = {};
            GetWindowTextW(window, title, int(std::size(title)));
            if (owner == s->processId && IsWindowVisible(window) && QString::fromWCharArray(title) == kTitle)
                s->found.append(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits up to 30 s for the process's windows; none when it ends first.
QList<HWND> WaitForWindows(const QProcess& process)
{
    QList<HWND> found;
    for (int i = 0; i < 300 && found.isEmpty() && process.state() == QProcess::Running; ++i) {
        QTest::qWait(100);
        found = WindowsOf(process.processId());
    }
    return found;
}

// Whether the process has loaded the DLL of that name.
bool HasLoaded(const QProcess& process, const QString& dll)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, DWORD(process.processId()));
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    MODULEENTRY32W module{};
    module.dwSize = sizeof(module);
    bool found = false;
    for (BOOL more = Module32FirstW(snapshot, &module); more && !found; more = Module32NextW(snapshot, &module))
        found = QString::fromWCharArray(module.szModule).compare(dll, Qt::CaseInsensitive) == 0;
    CloseHandle(snapshot);
    return found;
}

// Esc as the keyboard sends it, to a box.
void PressEscape(HWND box)
{
    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageW(box, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

// The program copied into a folder of its own with the complete stand-in libraries.
bool ProgramWithFakes(const QTemporaryDir& programDir)
{
    return QFile::copy(QStringLiteral(ZF_PROGRAM), programDir.filePath(QStringLiteral("zentuflash_gui.exe"))) &&
           CopyFakes(QStringLiteral("full"), {BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()},
                     programDir.path());
}

bool Start(QProcess& gui, const QTemporaryDir& programDir, const QStringList& arguments = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("windows"));
    // A lock of this test's own: a wizard the developer has open does not count.
    env.insert(QStringLiteral("ZENTUFLASH_INSTANCE_LOCK"),
               QStringLiteral("zentuflash-tst_win_startup_box-%1").arg(QCoreApplication::applicationPid()));
    gui.setProcessEnvironment(env);
    gui.setWorkingDirectory(programDir.path());
    gui.start(programDir.filePath(QStringLiteral("zentuflash_gui.exe")), arguments);
    return gui.waitForStarted(10000);
}

void Stop(QProcess& gui)
{
    if (gui.state() != QProcess::NotRunning) {
        gui.kill();
        gui.waitForFinished(10000);
    }
}

} // namespace

class TstWinStartupBox : public QObject {
    Q_OBJECT

private slots:
    // folder: the argument, a folder inside the program's folder ("" for none).
    void startEndsAfterOneBox_data()
    {
        QTest::addColumn<QStringList>("full");
        QTest::addColumn<QStringList>("partial");
        QTest::addColumn<QString>("folder");
        const QStringList all{BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()};
        QTest::newRow("no library") << QStringList() << QStringList() << "";
        QTest::newRow("matchIniZentu missing")
            << QStringList{BusLibraryFileName(), VaxoLibraryFileName()} << QStringList{ZentuLibraryFileName()} << "";
        // As Explorer's folder verb starts it, on a folder that is gone meanwhile.
        QTest::newRow("start folder missing") << all << QStringList() << "no such folder";
    }

    void startEndsAfterOneBox()
    {
        QFETCH(QStringList, full);
        QFETCH(QStringList, partial);
        QFETCH(QString, folder);
        QTemporaryDir programDir;
        QVERIFY(QFile::copy(QStringLiteral(ZF_PROGRAM), programDir.filePath(QStringLiteral("zentuflash_gui.exe"))));
        QVERIFY(CopyFakes(QStringLiteral("full"), full, programDir.path()));
        QVERIFY(CopyFakes(QStringLiteral("partial"), partial, programDir.path()));

        QProcess gui;
        QVERIFY(Start(gui, programDir, folder.isEmpty() ? QStringList() : QStringList{programDir.filePath(folder)}));
        const auto stopGui = qScopeGuard([&] { Stop(gui); });

        const QList<HWND> boxes = WaitForWindows(gui);
        QVERIFY2(!boxes.isEmpty(), gui.readAllStandardError().right(4000).constData());
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(gui.state(), QProcess::Running); // the box waits for the user
        // Nothing half-loaded stays behind the box.
        for (const QString& library : {BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()})
            QVERIFY2(!HasLoaded(gui, library), qPrintable(library));

        PressEscape(boxes.first());
        QVERIFY2(gui.waitForFinished(20000), "the program did not end after the box was closed");
        QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gui.exitCode(), 1);
    }

    // A second start while a wizard runs shows one box and ends with exit code
    // 0 on Esc, the first one running on; neither a wizard killed outright nor
    // a refused start whose box is still open keeps a later start from running.
    void secondStartWhileAWizardRuns()
    {
        QTemporaryDir programDir;
        QVERIFY(ProgramWithFakes(programDir));
        QProcess first;
        QProcess second;
        QProcess next;
        const auto stopAll = qScopeGuard([&] {
            for (QProcess* gui : {&first, &second, &next})
                Stop(*gui);
        });
        QVERIFY(Start(first, programDir));
        QVERIFY2(WaitForWindows(first).size() == 1, first.readAllStandardError().right(4000).constData());
        QVERIFY(HasLoaded(first, BusLibraryFileName()));

        QVERIFY(Start(second, programDir));
        const QList<HWND> boxes = WaitForWindows(second);
        QVERIFY2(!boxes.isEmpty(), second.readAllStandardError().right(4000).constData());
        QCOMPARE(boxes.size(), 1);
        for (const QString& library : {BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()})
            QVERIFY2(!HasLoaded(second, library), qPrintable(library));
        QCOMPARE(first.state(), QProcess::Running);

        // The second one's box is still open: it holds nothing that would
        // refuse the next start.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(Start(next, programDir));
        QVERIFY2(WaitForWindows(next).size() == 1, next.readAllStandardError().right(4000).constData());
        QVERIFY(HasLoaded(next, BusLibraryFileName()));

        PressEscape(boxes.first());
        QVERIFY2(second.waitForFinished(20000), "the second wizard did not end after its box was closed");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TstWinStartupBox)
#include "tst_win_startup_box.moc"
