// The simulated flashing libraries: identity, matching by real description
// files, programming results, progress on the calling thread, and the version
// a device reports after it was programmed.

#include "tests/support/sim_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>
#include <thread>

namespace {

#ifdef Q_OS_WIN
// Tells the matching test whether a backslash in a path separates folders.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// One call of the print callback: its text, which may be part of a line, and the thread it came
// on.
struct TPrinted {
    QByteArray text;
    quint64 thread = 0;
};

// Guards g_printed, because the callback runs on whatever thread is programming while the test's
// own thread takes the list.
std::mutex g_printedMutex;
QList<TPrinted> g_printed;

// The libraries take a plain function pointer, which cannot carry an object, so the pieces go to a
// global list. The text is copied, and the thread is asked for here because the callback runs on
// the thread that prints.
void ZEL_API RecordPrint(const char* text)
{
    const std::lock_guard<std::mutex> lock(g_printedMutex);
    g_printed << TPrinted{QByteArray(text), SimFixture::CurrentThreadId()};
}

// Taking the list also empties it in one step under the lock, so a piece is handed out once.
QList<TPrinted> TakePrinted()
{
    const std::lock_guard<std::mutex> lock(g_printedMutex);
    return std::exchange(g_printed, {});
}

QByteArray PrintedText(const QList<TPrinted>& printed)
{
    QByteArray all;
    for (const TPrinted& piece : printed)
        all += piece.text;
    return all;
}

// A failing QVERIFY in here returns from this helper and not from its caller; the running test is
// still marked as failed.
void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The version text is put in as it is, so a caller can leave out lines of it. Several identities
// are separated by commas, as in "11:22, 12:1".
QByteArray Description(const QByteArray& identities, const QByteArray& image = "fw.bin",
                       const QByteArray& version = "MajorVersion=3\nMinorVersion=12\nBuildNumber=415\n")
{
    return "[default]\n" + version + "\n[sim]\nIdentities=" + identities + "\nImage=" + image + "\n";
}

// Two devices: a newer-family one (card 0, identity 11 22) and an older one (card 1, 5 6 7).
QString Scenario(const QString& zentuExtra = QString(), const QString& world = QString())
{
    // Both texts are filled in by one call of arg, so a percent sign in the first is not taken as
    // a place for the second. The extra lines come last in the first card's section: a test that
    // adds "program_blocks = 6" relies on it winning over the 4 before it.
    return QStringLiteral("[world]\n%2\n"
                          "[card]\nname = USB/2\ndriver = zmely_usb\nchannels = 2\nserial = 4711\n"
                          "firmware_words = 1234 7 5 3\nidentity = 11 22\nprogram_ms = 0\nprogram_blocks = 4\n%1\n"
                          "[card]\nname = Tarn\ndriver = zmell_usb\ncard_number = 1\nserial = 815\n"
                          "identity = 5 6 7\nprogram_ms = 0\nprogram_blocks = 3\n")
        .arg(zentuExtra, world);
}

// The package files are written once and then only read, while the simulated devices are reset
// before each data row, since programming changes what they report. The tests change the working
// directory to choose a package, because the libraries resolve relative file names against it.
class TstSimFlash : public QObject {
    Q_OBJECT
private slots:
    // Each folder with a fault has just that one, so a result can be traced to a single cause. The
    // packages in the root and in mzentu list different identities, 11:22 and 11:23, which shows
    // which of two files with the same name was read.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_startDir = QDir::currentPath();
        const QString root = m_root.path();
        WriteFile(root + "/zentuflash.ini", Description("11:22, 12:1"));
        WriteFile(root + "/fw.bin", "image");
        WriteFile(root + "/mzentu/zentuflash.ini", Description("11:23"));
        WriteFile(root + "/tarn/vaxoflash.ini", Description("5:6:7, 8:9"));
        WriteFile(root + "/tarn/fw.bin", "image");
        WriteFile(root + "/noids/zentuflash.ini", "[default]\nMajorVersion=1\n");
        WriteFile(root + "/noimage/zentuflash.ini", Description("11:22", "missing.bin"));
        WriteFile(root + "/emptyimage/zentuflash.ini", Description("11:22", "empty.bin"));
        WriteFile(root + "/emptyimage/empty.bin", "");
        WriteFile(root + "/noversion/zentuflash.ini", Description("11:22", "fw.bin", "MajorVersion=3\n"));
        // The image is there and has content, so the incomplete version is the one thing wrong
        // with this package.
        WriteFile(root + "/noversion/fw.bin", "image");
        WriteFile(root + "/other/zentuflash.ini", Description("99:1"));
        WriteFile(root + "/other/fw.bin", "image");
    }

    void init()
    {
        QVERIFY2(SimFixture::Reset(Scenario()), qPrintable(SimFixture::LastError()));
        QVERIFY(QDir::setCurrent(m_root.path()));
        // Throws away pieces that a test before this one left behind, for instance when it failed
        // before taking them.
        TakePrinted();
    }

    // The working directory must not stay inside m_root, which is deleted when the test object
    // goes.
    void cleanup() { QDir::setCurrent(m_startDir); }

    // The results tell four cases apart: 0 the file lists the identity, 1 it does not, 2 there is
    // no such file, 3 the file has no identities.
    void matchDecidesByTheFile_data()
    {
        QTest::addColumn<QString>("cwd");
        QTest::addColumn<bool>("vaxo");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("result");

        QTest::newRow("listed") << "" << false << QByteArray("zentuflash.ini") << QList<int>{11, 22} << 0;
        QTest::newRow("second entry") << "" << false << QByteArray("zentuflash.ini") << QList<int>{12, 1} << 0;
        QTest::newRow("not listed") << "" << false << QByteArray("zentuflash.ini") << QList<int>{11, 23} << 1;
        QTest::newRow("order matters") << "" << false << QByteArray("zentuflash.ini") << QList<int>{22, 11} << 1;
        QTest::newRow("sub-folder") << "" << false << QByteArray("mzentu/zentuflash.ini") << QList<int>{11, 23} << 0;
        // A backslash separates folders on Windows only.
        QTest::newRow("backslash") << "" << false << QByteArray("mzentu\\zentuflash.ini") << QList<int>{11, 23}
                                   << (kWindows ? 0 : 2);
        QTest::newRow("missing file") << "" << false << QByteArray("pcie/zentuflash.ini") << QList<int>{11, 22} << 2;
        QTest::newRow("no identities") << "" << false << QByteArray("noids/zentuflash.ini") << QList<int>{11, 22} << 3;
        // The same path and identity give 1 in the row "not listed" and 0 here, as the file is now
        // the one in mzentu.
        QTest::newRow("from the working directory")
            << "mzentu" << false << QByteArray("zentuflash.ini") << QList<int>{11, 23} << 0;
        QTest::newRow("other working directory")
            << "tarn" << false << QByteArray("zentuflash.ini") << QList<int>{11, 22} << 2;
        QTest::newRow("vaxo, three values")
            << "" << true << QByteArray("tarn/vaxoflash.ini") << QList<int>{5, 6, 7} << 0;
        // The entry 8:9 is not filled up with a 0 to make it fit 8, 9, 0.
        QTest::newRow("vaxo, two-value entry never fits")
            << "" << true << QByteArray("tarn/vaxoflash.ini") << QList<int>{8, 9, 0} << 1;
        // The entry 5:6:7 begins with the two values asked for, but a matching beginning is not
        // enough.
        QTest::newRow("zentu, three-value entry never fits")
            << "tarn" << false << QByteArray("vaxoflash.ini") << QList<int>{5, 6} << 1;
    }

    void matchDecidesByTheFile()
    {
        QFETCH(QString, cwd);
        QFETCH(bool, vaxo);
        QFETCH(QByteArray, path);
        QFETCH(QList<int>, ids);
        QFETCH(int, result);
        QVERIFY(QDir::setCurrent(QDir(m_root.path()).filePath(cwd)));
        const TDeviceLibs& libs = SimFixture::Libs();
        // The third value is read for the older family alone; the rows of the newer one list just
        // two.
        const int32_t got = vaxo ? libs.matchIni(path.constData(), ids[0], ids[1], ids[2])
                                 : libs.matchIniZentu(path.constData(), ids[0], ids[1]);
        QCOMPARE(got, result);
    }

    void identityCalls_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("vaxo");
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("ids"); // -1: left as it was

        // The newer family's call takes two places to write to, so the third value stays -1.
        QTest::newRow("zentu") << "" << false << 0 << 0 << QList<int>{11, 22, -1};
        QTest::newRow("vaxo") << "" << true << 1 << 0 << QList<int>{5, 6, 7};
        // On an error the caller's variables must stay untouched, which the -1 in all three places
        // shows. The codes tell an unknown card (-10), a card of the other library (-11) and a
        // failed identity (-12) apart.
        QTest::newRow("no such card") << "" << false << 5 << -10 << QList<int>{-1, -1, -1};
        QTest::newRow("card of the other family") << "" << true << 0 << -11 << QList<int>{-1, -1, -1};
        QTest::newRow("failing identity") << "identity_fails = 1" << false << 0 << -12 << QList<int>{-1, -1, -1};
    }

    void identityCalls()
    {
        QFETCH(QString, extra);
        QFETCH(bool, vaxo);
        QFETCH(int, card);
        QFETCH(int, result);
        QFETCH(QList<int>, ids);
        // Replaces the scenario init has loaded, since the extra lines differ from row to row.
        QVERIFY(SimFixture::Reset(Scenario(extra)));
        int32_t got[3] = {-1, -1, -1};
        const TDeviceLibs& libs = SimFixture::Libs();
        QCOMPARE(vaxo ? libs.GetEan(card, &got[0], &got[1], &got[2])
                      : libs.GetEanZentu("zmely", card, &got[0], &got[1]),
                 result);
        // The extra parentheses keep the commas of the list from being taken as separators of the
        // macro's arguments.
        QCOMPARE((QList<int>{got[0], got[1], got[2]}), ids);
    }

    // A row is judged in three ways: by the returned code, by how the printed text ends, and by
    // the number of blocks reported as ok.
    void programmingResults_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("cwd");
        QTest::addColumn<QByteArray>("fileName"); // empty: SetFilenameZentu not called
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("printedEnd");
        QTest::addColumn<int>("blocksWritten");

        const QByteArray ini = "zentuflash.ini";
        // The version printed is the package's 3.12.415, not the one the scenario gave the device.
        QTest::newRow("success") << ""
                                 << "" << ini << 0 << 0 << QByteArray("runs firmware 3.12.415\r\n") << 4;
        // Without fail_after_blocks the configured code comes from the verification at the end, so
        // all 4 blocks are reported as written although the call fails.
        QTest::newRow("failure code") << "program_result = 7"
                                      << "" << ini << 0 << 7 << QByteArray("verification failed (code 7)\r\n") << 4;
        // Blocks 1 and 2 succeed, and block 3 fails with the configured code 9.
        QTest::newRow("failure after two blocks")
            << "fail_after_blocks = 2\nprogram_result = 9"
            << "" << ini << 0 << 9 << QByteArray("writing block 3 failed (code 9)\r\n") << 2;
        // The scenario gives no code here, and the failure comes back as 1.
        QTest::newRow("failure before any block")
            << "fail_after_blocks = 0"
            << "" << ini << 0 << 1 << QByteArray("writing block 1 failed (code 1)\r\n") << 0;
        // Rows before this one have set a file name, so the expected -20 also shows that a reset
        // forgets it.
        QTest::newRow("no file name") << ""
                                      << "" << QByteArray() << 0 << -20
                                      << QByteArray("no package description file was given\r\n") << 0;
        // The folder mzentu holds a zentuflash.ini and no vaxoflash.ini. The code is the same -21
        // as for a package without a complete version.
        QTest::newRow("description not in the working directory")
            << ""
            << "mzentu" << QByteArray("vaxoflash.ini") << 0 << -21 << QByteArray("\r\n") << 0;
        QTest::newRow("image missing")
            << ""
            << "noimage" << ini << 0 << -22
            << QByteArray("missing or empty in " +
                          QDir::toNativeSeparators(QDir(m_root.path()).filePath("noimage")).toLocal8Bit() + "\r\n")
            << 0;
        QTest::newRow("image empty") << ""
                                     << "emptyimage" << ini << 0 << -22 << QByteArray() << 0;
        QTest::newRow("no version") << ""
                                    << "noversion" << ini << 0 << -21
                                    << QByteArray("declares no version in section [default]\r\n") << 0;
        // The package lists 99:1 and card 0 is 11 22. The fit is checked before anything is
        // written, so no block is counted.
        QTest::newRow("package for another device")
            << ""
            << "other" << ini << 0 << -23 << QByteArray("does not fit device 0\r\n") << 0;
        QTest::newRow("no such card") << ""
                                      << "" << ini << 3 << -10 << QByteArray("is attached\r\n") << 0;
        QTest::newRow("card of the other family") << ""
                                                  << "" << ini << 1 << -11 << QByteArray() << 0;
    }

    void programmingResults()
    {
        QFETCH(QString, extra);
        QFETCH(QString, cwd);
        QFETCH(QByteArray, fileName);
        QFETCH(int, card);
        QFETCH(int, result);
        QFETCH(QByteArray, printedEnd);
        QFETCH(int, blocksWritten);
        QVERIFY(SimFixture::Reset(Scenario(extra)));
        const TDeviceLibs& libs = SimFixture::Libs();
        libs.register_printf_callback_zentu(&RecordPrint);
        QVERIFY(QDir::setCurrent(QDir(m_root.path()).filePath(cwd)));
        if (!fileName.isEmpty())
            libs.SetFilenameZentu(fileName.constData());
        QCOMPARE(libs.DoProgramZentu("zmely", card), result);

        // A line may arrive in several pieces, so they are joined before the text is searched.
        const QByteArray printed = PrintedText(TakePrinted());
        QVERIFY2(printed.endsWith(printedEnd), printed.constData());
        QCOMPARE(printed.count(" ... ok ("), blocksWritten);
        if (result != 0)
            QVERIFY2(printed.contains("Error: "), printed.constData());
        // Only a success changes what the device reports.
        libs.busInitializeLibrary();
        // Starting from zeros makes a read that writes nothing fail the comparison instead of
        // comparing whatever was in memory.
        char revision[8] = {};
        libs.busGetChannelData(0, ciFirmwareRevision, revision, sizeof revision);
        // The words stand low byte first: build 415 is 0x019f, written as 9f 01. After a success
        // build, minor and major come from the package, 415, 12 and 3, and the second word keeps
        // the scenario's 7. After a failure the scenario's 1234 7 5 3 is still there. The length
        // is given because the bytes contain zeros.
        QCOMPARE(QByteArray(revision, 8), result == 0 ? QByteArray("\x9f\x01\x07\x00\x0c\x00\x03\x00", 8)
                                                      : QByteArray("\xd2\x04\x07\x00\x05\x00\x03\x00", 8));
    }

    void olderFamilyProgramsFromItsFile()
    {
        const TDeviceLibs& libs = SimFixture::Libs();
        libs.register_printf_callback(&RecordPrint);
        // With the newer family's callback taken away, what is printed below can only come from
        // the older library.
        libs.register_printf_callback_zentu(nullptr);
        QVERIFY(QDir::setCurrent(m_root.path() + "/tarn"));
        libs.SetFilenameZentu("zentuflash.ini"); // the other library's name does not count
        libs.SetFilename("vaxoflash.ini");
        QCOMPARE(libs.DoProgram(1), 0);
        const QByteArray printed = PrintedText(TakePrinted());
        QVERIFY(printed.startsWith("vaxo_flash: programming device 1\r\n"));
        // The older card is set up with 3 blocks and the newer one with 4, so the count also tells
        // which card was programmed.
        QCOMPARE(printed.count(" ... ok ("), 3);
    }

    void progressComesOnTheCallingThreadInPieces()
    {
        // These lines override the scenario's 0 ms and 4 blocks, so that the run takes a time that
        // can be measured.
        QVERIFY(SimFixture::Reset(Scenario("program_ms = 300\nprogram_blocks = 6")));
        const TDeviceLibs& libs = SimFixture::Libs();
        libs.register_printf_callback_zentu(&RecordPrint);
        libs.SetFilenameZentu("zentuflash.ini");
        int32_t result = -1;
        quint64 worker = 0;
        QElapsedTimer timer;
        timer.start();
        // The thread writes result and worker by reference. They are read after join, which makes
        // the values visible without a lock. No check stands in between, because one that returned
        // early would destroy a thread not yet joined and end the program.
        std::thread thread([&] {
            worker = SimFixture::CurrentThreadId();
            result = libs.DoProgramZentu("zmely", 0);
        });
        thread.join();
        QCOMPARE(result, 0);
        // The limit is a little below the configured 300 ms to leave room for coarse timers.
        QVERIFY(timer.elapsed() >= 250); // it takes its configured time

        const QList<TPrinted> printed = TakePrinted();
        QVERIFY(worker != SimFixture::CurrentThreadId());
        for (const TPrinted& piece : printed)
            QCOMPARE(piece.thread, worker);
        // Pieces that are not whole lines, and lines that end in CR LF.
        QVERIFY(std::any_of(printed.begin(), printed.end(), [](const TPrinted& p) { return !p.text.endsWith('\n'); }));
        const QByteArray all = PrintedText(printed);
        // Equal counts mean that no line feed stands without a carriage return before it.
        QCOMPARE(all.count('\n'), all.count("\r\n"));
        QCOMPARE(all.count("Writing block "), 6);
        const QList<TSimCall> calls = SimFixture::Calls(QStringLiteral("DoProgramZentu"));
        QCOMPARE(calls.size(), 1);
        // The recorded call must name the worker as well, so prints and call agree on the thread.
        QCOMPARE(calls[0].thread, worker);
        QCOMPARE(calls[0].cwd, m_root.path());
    }

    void withoutCallbackNothingIsPrinted()
    {
        const TDeviceLibs& libs = SimFixture::Libs();
        // Tests before this one have registered the newer family's callback, so the silence
        // expected below also shows that a reset drops it.
        libs.register_printf_callback(&RecordPrint); // the other library's callback
        libs.SetFilenameZentu("zentuflash.ini");
        QCOMPARE(libs.DoProgramZentu("zmely", 0), 0);
        QVERIFY(TakePrinted().isEmpty());
    }

private:
    // Shared by all tests and removed with the test object, after the last cleanup has left it.
    QTemporaryDir m_root;
    QString m_startDir;
};

} // namespace

QTEST_GUILESS_MAIN(TstSimFlash)
#include "tst_sim_flash.moc"
