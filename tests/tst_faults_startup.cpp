// A device library or one of its functions missing at start: one error box
// naming what is missing and asking for the drivers, no window, exit code 1.

#include "app/main_form.h"
#include "app/startup.h"
#include "devlibs/loader.h"
#include "tests/support/fake_libraries.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_display.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks what a start does when the device libraries are incomplete, first inside the test process
// and then with the real program. Each row fills a temporary program folder with copied fakes and
// starts the form or the program from there. In-process rows swap the startup error handler for
// one that records boxes in m_boxes, so no dialog blocks the run. The child-process rows drive the
// real box through a virtual X display and read the exit code. A last case with a complete set
// shows that the window does open.
const QStringList kLibraries = {BusLibraryFileName(), VaxoLibraryFileName(), ZentuLibraryFileName()};

} // namespace

class TstFaultsStartup : public QObject {
    Q_OBJECT
    QStringList m_boxes; // "title|message"

private slots:
    // Qt Test runs this before each data row, so m_boxes holds only the current row's boxes and a
    // count of 1 means one box for that start.
    void init()
    {
        m_boxes.clear();
        SetStartupErrorHandler(
            [this](const QString& title, const QString& message) { m_boxes << title + QLatin1Char('|') + message; });
    }

    void cleanup()
    {
        // The installed handler captures this, so it is taken out again after each row, also when
        // the row failed.
        SetStartupErrorHandler({});
        // The row's form is already destroyed here, since its unique_ptr was local to the test.
        // Resetting the global lets the next row's null check start clean.
        MainForm = nullptr;
    }

    // full: libraries copied from the complete fakes; partial: the zentu library lacks matchIniZentu.
    void libraryOrFunctionMissing_showsOneBoxNamingItAndNoWindow_data()
    {
        QTest::addColumn<QStringList>("full");
        QTest::addColumn<QStringList>("partial");
        QTest::addColumn<QString>("named");
        // Three libraries are absent, yet only the bus library's name is required in the text.
        QTest::newRow("no library") << QStringList() << QStringList() << BusLibraryFileName();
        QTest::newRow("bus library missing")
            << QStringList{VaxoLibraryFileName(), ZentuLibraryFileName()} << QStringList() << BusLibraryFileName();
        QTest::newRow("vaxo library missing")
            << QStringList{BusLibraryFileName(), ZentuLibraryFileName()} << QStringList() << VaxoLibraryFileName();
        QTest::newRow("zentu library missing")
            << QStringList{BusLibraryFileName(), VaxoLibraryFileName()} << QStringList() << ZentuLibraryFileName();
        // The expected names are joined with '|' and split again by the test, so this row demands
        // both the library's file name and matchIniZentu in the one message.
        QTest::newRow("matchIniZentu missing")
            << QStringList{BusLibraryFileName(), VaxoLibraryFileName()} << QStringList{ZentuLibraryFileName()}
            << ZentuLibraryFileName() + QStringLiteral("|matchIniZentu");
    }

    void libraryOrFunctionMissing_showsOneBoxNamingItAndNoWindow()
    {
        QFETCH(QStringList, full);
        QFETCH(QStringList, partial);
        QFETCH(QString, named);
        QTemporaryDir programDir;
        // The two lists never share a file within a row, so neither copy meets a file left by the
        // other.
        QVERIFY(CopyFakes(QStringLiteral("full"), full, programDir.path()));
        QVERIFY(CopyFakes(QStringLiteral("partial"), partial, programDir.path()));

        // The form is declared after programDir and so is destroyed before the folder is removed.
        const std::unique_ptr<TMainForm> form = ShowMainForm(programDir.path());

        QVERIFY(!form);
        QCOMPARE(MainForm, nullptr);
        QCOMPARE(m_boxes.size(), 1);
        const QString title = m_boxes.first().section(QLatin1Char('|'), 0, 0);
        // Taking everything from section 1 on keeps a message whole even if it contains '|':
        // "T|a|b" gives the title "T" and the message "a|b".
        const QString message = m_boxes.first().section(QLatin1Char('|'), 1);
        QCOMPARE(title, QStringLiteral("Quorin Firmware update"));
        for (const QString& part : named.split(QLatin1Char('|')))
            QVERIFY2(message.contains(part), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("drivers must be installed")), qPrintable(message));
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                             [](QWidget* w) { return w->isVisible(); }));
    }

    // The program itself on a virtual X display: the box waits for the user;
    // Esc closes it and the program ends with exit code 1 without a window.
    void programWithoutLibraries_showsTheBoxAndExitsWithCode1_data()
    {
        QTest::addColumn<QStringList>("full");
        QTest::addColumn<QStringList>("partial");
        QTest::newRow("no library") << QStringList() << QStringList();
        QTest::newRow("matchIniZentu missing")
            << QStringList{BusLibraryFileName(), VaxoLibraryFileName()} << QStringList{ZentuLibraryFileName()};
    }

    void programWithoutLibraries_showsTheBoxAndExitsWithCode1()
    {
        QFETCH(QStringList, full);
        QFETCH(QStringList, partial);
        if (!TVirtualDisplay::Available())
            QSKIP("needs Xvfb and xdotool");
        QTemporaryDir programDir;
        // The program is copied in next to the fakes, so its own folder holds just the libraries
        // this row chose.
        const QString program = programDir.filePath(QStringLiteral("zentuflash_gui"));
        QVERIFY(QFile::copy(QStringLiteral(ZF_PROGRAM), program));
        QVERIFY(CopyFakes(QStringLiteral("full"), full, programDir.path()));
        QVERIFY(CopyFakes(QStringLiteral("partial"), partial, programDir.path()));
        TVirtualDisplay display;
        QString error;
        QVERIFY2(display.Start(error), qPrintable(error));

        QProcess gui;
        gui.setProcessEnvironment(display.Environment()); // with a lock of its own
        gui.setWorkingDirectory(programDir.path());
        gui.start(program, {});
        QVERIFY(gui.waitForStarted(5000));
        // A failed check returns from the test at once, perhaps with the box still open. Declared
        // after gui and display, this guard runs before either is destroyed and ends the child
        // while its display still exists.
        const auto stopGui = qScopeGuard([&] {
            if (gui.state() != QProcess::NotRunning) {
                gui.kill();
                gui.waitForFinished(5000);
            }
        });
        const QList<QByteArray> windows = display.WaitForWindows(gui, QStringLiteral("Quorin Firmware update"));
        // What the program said tells a start that failed apart from a slow one.
        QVERIFY2(!windows.isEmpty(), qPrintable(QStringLiteral("no box appeared; the program %1, standard error: %2")
                                                    .arg(gui.state() == QProcess::Running
                                                             ? QStringLiteral("still runs")
                                                             : QStringLiteral("ended with %1").arg(gui.exitCode()),
                                                         QString::fromLocal8Bit(gui.readAllStandardError()))));
        QCOMPARE(windows.size(), 1);
        QCOMPARE(gui.state(), QProcess::Running); // the box waits for the user
        // With --sync, xdotool waits until the box has the focus before it sends Escape; otherwise
        // the key could arrive too early and the box would stay open.
        display.XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(windows.first()),
                         QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY2(gui.waitForFinished(10000), "the program did not end after the box was closed");
        // An exit code means something only after a normal exit, so both are checked and a crash
        // cannot pass as code 1.
        QVERIFY2(gui.exitStatus() == QProcess::NormalExit && gui.exitCode() == 1,
                 gui.readAllStandardError().right(4000).constData());
    }

    // With every library complete the window is shown and no box appears.
    void librariesComplete_showsTheWindowWithoutABox()
    {
        QTemporaryDir programDir;
        QVERIFY(CopyFakes(QStringLiteral("full"), kLibraries, programDir.path()));
        const std::unique_ptr<TMainForm> form = ShowMainForm(programDir.path());
        QVERIFY(form);
        // A successful start also publishes the returned form through the global pointer, the
        // counterpart of the null check in the failing rows.
        QCOMPARE(MainForm, form.get());
        QVERIFY(form->isVisible());
        QVERIFY(m_boxes.isEmpty());
    }
};

// Creates the QApplication that the widgets need before the tests run.
QTEST_MAIN(TstFaultsStartup)
#include "tst_faults_startup.moc"
