// The program itself on the windows platform (under Wine on a virtual X
// display): without a device library, or with one lacking a function, it shows
// one message box; Esc closes it and the program ends with exit code 1.

#include "devlibs/loader.h"
#include "tests/support/fake_libraries.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>

namespace {

const QString kTitle = QStringLiteral("Quorin Firmware update");

struct TSearch {
    DWORD processId;
    QList<HWND> found;
};

// The visible top-level windows of the process with the box's title.
QList<HWND> BoxesOf(qint64 processId)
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

} // namespace

class TstWinStartupBox : public QObject {
    Q_OBJECT

private slots:
    void missingLibraryOrFunction_data()
    {
        QTest::addColumn<QStringList>("full");
        QTest::addColumn<QStringList>("partial");
        QTest::newRow("no library") << QStringList() << QStringList();
        QTest::newRow("matchIniZentu missing")
            << QStringList{BusLibraryFileName(), VaxoLibraryFileName()} << QStringList{ZentuLibraryFileName()};
    }

    void missingLibraryOrFunction()
    {
        QFETCH(QStringList, full);
        QFETCH(QStringList, partial);
        QTemporaryDir programDir;
        const QString program = programDir.filePath(QStringLiteral("zentuflash_gui.exe"));
        QVERIFY(QFile::copy(QStringLiteral(ZF_PROGRAM), program));
        QVERIFY(CopyFakes(QStringLiteral("full"), full, programDir.path()));
        QVERIFY(CopyFakes(QStringLiteral("partial"), partial, programDir.path()));

        QProcess gui;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("windows"));
        gui.setProcessEnvironment(env);
        gui.setWorkingDirectory(programDir.path());
        gui.start(program, {});
        QVERIFY(gui.waitForStarted(10000));
        const auto stopGui = qScopeGuard([&] {
            if (gui.state() != QProcess::NotRunning) {
                gui.kill();
                gui.waitForFinished(10000);
            }
        });

        QList<HWND> boxes;
        for (int i = 0; i < 300 && boxes.isEmpty() && gui.state() == QProcess::Running; ++i) {
            QTest::qWait(100);
            boxes = BoxesOf(gui.processId());
        }
        QVERIFY2(!boxes.isEmpty(), gui.readAllStandardError().right(4000).constData());
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(gui.state(), QProcess::Running); // the box waits for the user

        PostMessageW(boxes.first(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageW(boxes.first(), WM_KEYUP, VK_ESCAPE, 0xC0010001);
        QVERIFY2(gui.waitForFinished(20000), "the program did not end after the box was closed");
        QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gui.exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(TstWinStartupBox)
#include "tst_win_startup_box.moc"
