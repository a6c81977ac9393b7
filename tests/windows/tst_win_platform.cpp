// Windows at the device libraries' boundary: texts in the ANSI code page, DLLs
// never taken from a package folder, and tones that return.

#include "app/main_form.h"
#include "platform/beep.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <windows.h>

class TstWinPlatform : public QObject {
    Q_OBJECT

private slots:
    // The rows below are bytes of code page 1252; the test environment asks for it.
    void ansiCodePageIs1252() { QCOMPARE(GetACP(), 1252u); }

    // Device names are 8-bit texts of the ANSI code page: the euro sign and œ
    // are where code page 1252 differs from Latin-1.
    void libraryTextsShowInTheAnsiCodePage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("umlaut") << R"(Ger\xe4t)" << QStringLiteral("Ger\u00e4t");
        QTest::newRow("euro sign and oe") << R"(5 \x80 \x9cuvre)" << QStringLiteral("5 \u20ac \u0153uvre");
        // Handed to the library as 8-bit text (the scenario) and back.
        QTest::newRow("both ways") << QStringLiteral("Ger\u00e4t 5 \u20ac") << QStringLiteral("Ger\u00e4t 5 \u20ac");
    }

    void libraryTextsShowInTheAnsiCodePage()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QVERIFY2(
            SimFixture::Reset(QStringLiteral("[card]\nname = \"%1\"\ndriver = zmely_usb\ncard_number = 0\n").arg(name)),
            qPrintable(SimFixture::LastError()));
        TMainForm form(SimFixture::Libs());
        form.RefreshDeviceList();
        QCOMPARE(form.ListView->topLevelItemCount(), 1);
        QCOMPARE(form.ListView->topLevelItem(0)->text(0), shown);
    }

    // Once the start has loaded the device libraries, a DLL that one of them
    // loads by bare name while the run is in a package folder is not taken
    // from that folder.
    void dllPlantedInAPackageFolderIsNotLoaded()
    {
        SimFixture::Libs(); // loaded as at start
        QTemporaryDir packageDir;
        QVERIFY(QFile::copy(TestBinaryDir() + QStringLiteral("/zelbus32.dll"),
                            packageDir.filePath(QStringLiteral("zf_planted.dll"))));
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(packageDir.path()));
        const HMODULE planted = LoadLibraryW(L"zf_planted.dll");
        QVERIFY(QDir::setCurrent(saved));
        if (planted != nullptr)
            FreeLibrary(planted);
        QCOMPARE(planted, HMODULE(nullptr));
    }

    // Beep plays through the system and returns; Wine's returns at once.
    void beepReturns()
    {
        platform::SetBeepRecorder({});
        platform::Beep(880, 100);
        platform::Beep(262, 0);
    }
};

QTEST_MAIN(TstWinPlatform)
#include "tst_win_platform.moc"
