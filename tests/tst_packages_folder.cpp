// Which package folder fits a device: the candidates each family's library is
// asked about, in which order, and with which identity values.

#include "packages/firmware_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace packages;

namespace {

// Stand-in flashing libraries: the identity call writes known values, and a
// description file fits when it holds the line "fits".
struct FakeState {
    // Every fake call appends one line here in call order, so comparing the whole list checks the
    // candidates, their order and that nothing more was asked after a fit.
    QStringList calls;
    // When false, the identity fakes leave the caller's variables untouched, so the match call
    // receives whatever the lookup had put into them.
    bool identityWrites = true;
};
// Global because the library functions are plain function pointers without a context argument;
// init() replaces it so that no calls carry over between cases.
FakeState fake;

// Three different values, one negative and one the int32_t maximum (logged as 2147483647), so a
// swapped, dropped or narrowed argument shows up in the log.
const int32_t kId1 = 1234;
const int32_t kId2 = -3;
const int32_t kId3 = 0x7FFFFFFF;

// Returns 0 for a fit, 1 for a file without the line and 2 for a file that cannot be opened; the
// cases expect the lookup to go on to the next candidate after 1 and 2 alike. Relative paths
// resolve against the working directory, which init() sets.
int32_t Fits(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    // The split demands a whole line: "[default]\nfits\n" gives "[default]", "fits" and an empty
    // piece and so matches, while "fits\r" would not.
    return file.readAll().split('\n').contains("fits") ? 0 : 1;
}

extern "C" int32_t ZEL_API FakeGetEan(int32_t card, int32_t* id1, int32_t* id2, int32_t* id3)
{
    // Logged before the writes below, so "in=" shows what the caller passed in; an expected
    // "in=0,0,0" therefore requires the lookup to zero its variables first.
    fake.calls << QStringLiteral("GetEan %1 in=%2,%3,%4").arg(card).arg(*id1).arg(*id2).arg(*id3);
    if (fake.identityWrites) {
        *id1 = kId1;
        *id2 = kId2;
        *id3 = kId3;
    }
    return 5; // a failure, which the lookup does not look at
}

extern "C" int32_t ZEL_API FakeMatchIni(const char* path, int32_t id1, int32_t id2, int32_t id3)
{
    fake.calls << QStringLiteral("matchIni %1 %2,%3,%4").arg(QString::fromLocal8Bit(path)).arg(id1).arg(id2).arg(id3);
    // The identity values do not affect the answer; wrong ones are caught only when the log is
    // compared.
    return Fits(path);
}

// Unlike FakeGetEan this call also receives the device tag, which is logged to prove that it is
// passed on unchanged, and it fills two values instead of three.
extern "C" int32_t ZEL_API FakeGetEanZentu(const char* tag, int32_t card, int32_t* id1, int32_t* id2)
{
    fake.calls
        << QStringLiteral("GetEanZentu %1 %2 in=%3,%4").arg(QString::fromLocal8Bit(tag)).arg(card).arg(*id1).arg(*id2);
    if (fake.identityWrites) {
        *id1 = kId1;
        *id2 = kId2;
    }
    return 5;
}

extern "C" int32_t ZEL_API FakeMatchIniZentu(const char* path, int32_t id1, int32_t id2)
{
    fake.calls << QStringLiteral("matchIniZentu %1 %2,%3").arg(QString::fromLocal8Bit(path)).arg(id1).arg(id2);
    return Fits(path);
}

// Both families' functions are set at once, so a lookup that calls the wrong family's function is
// logged and fails the comparison.
TDeviceLibs FakeLibs()
{
    TDeviceLibs libs;
    libs.GetEan = FakeGetEan;
    libs.matchIni = FakeMatchIni;
    libs.GetEanZentu = FakeGetEanZentu;
    libs.matchIniZentu = FakeMatchIniZentu;
    return libs;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    // Names such as "mzentu/zentuflash.ini" need their folder first; if it cannot be made, the
    // open below fails and the result is false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Expected match calls name paths with '/'; the libraries get native separators.
QStringList Native(const QStringList& calls)
{
    QStringList native;
    // The conversion runs over the whole logged text, which works because the identity calls hold
    // no '/' and only the path part of a match call changes.
    for (const QString& call : calls)
        native << QDir::toNativeSeparators(call);
    return native;
}

// Each case runs with a temporary folder as the working directory, because the lookup hands the
// libraries relative paths. The case writes description files there, runs the lookup with the
// fakes and compares both the folder name and the call log.
class TstPackagesFolder : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row, so rows never
    // see one another's files or calls.
    void init()
    {
        fake = FakeState();
        // Must be read before setCurrent() below, or cleanup() would return to the temporary
        // folder.
        m_savedDir = QDir::currentPath();
        m_dir = std::make_unique<QTemporaryDir>(); // a fresh package folder for every case
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }

    void cleanup()
    {
        // Leave the folder before deleting it: Windows does not remove a directory that is a
        // process's working directory.
        QVERIFY(QDir::setCurrent(m_savedDir));
        m_dir.reset();
    }

    void packagePathUsesNativeSeparator()
    {
        // The working directory's package has no folder part, so the path is the bare file name.
        QCOMPARE(PackagePath(kCurrentDir, kZentuDescriptionFile), QStringLiteral("zentuflash.ini"));
        QCOMPARE(PackagePath(kMzentu, kZentuDescriptionFile),
                 QStringLiteral("mzentu") + QDir::separator() + QStringLiteral("zentuflash.ini"));
    }

    void findFolder_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("fitting"); // description files that fit, relative to the working directory
        QTest::addColumn<QStringList>("other");   // description files present that do not fit
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("calls");

        // The 7 is the card number findFolder() passes, and %1 is replaced by the tag of each row.
        const QString zentuId = QStringLiteral("GetEanZentu %1 7 in=0,0");
        const QString vaxoId = QStringLiteral("GetEan 7 in=0,0,0");
        const QString zWd = QStringLiteral("matchIniZentu zentuflash.ini 1234,-3");
        const QString zMzentu = QStringLiteral("matchIniZentu mzentu/zentuflash.ini 1234,-3");
        const QString zPcie = QStringLiteral("matchIniZentu pcie/zentuflash.ini 1234,-3");
        const QString vWd = QStringLiteral("matchIni vaxoflash.ini 1234,-3,2147483647");
        const QString vTarn = QStringLiteral("matchIni tarn/vaxoflash.ini 1234,-3,2147483647");
        const QString vTarnV2 = QStringLiteral("matchIni tarnv2/vaxoflash.ini 1234,-3,2147483647");
        const QStringList none;

        // The fit in the working directory ends the search, so mzentu is missing from the expected
        // calls.
        QTest::newRow("zmely in working directory") << "zmely" << QStringList{"zentuflash.ini"} << none << "currentdir"
                                                    << QStringList{zentuId.arg("zmely"), zWd};
        QTest::newRow("zmely in mzentu") << "zmely" << QStringList{"mzentu/zentuflash.ini"}
                                         << QStringList{"zentuflash.ini"} << "mzentu"
                                         << QStringList{zentuId.arg("zmely"), zWd, zMzentu};
        QTest::newRow("zmelyr like zmely") << "zmelyr" << QStringList{"mzentu/zentuflash.ini"} << none << "mzentu"
                                           << QStringList{zentuId.arg("zmelyr"), zWd, zMzentu};
        QTest::newRow("zmelyr working directory first")
            << "zmelyr" << QStringList{"zentuflash.ini", "mzentu/zentuflash.ini"} << none << "currentdir"
            << QStringList{zentuId.arg("zmelyr"), zWd};
        // The pcie file would fit, but this tag's candidates are the working directory and mzentu,
        // so it is never asked about.
        QTest::newRow("zmely never pcie") << "zmely" << QStringList{"pcie/zentuflash.ini"} << none << "unknown"
                                          << QStringList{zentuId.arg("zmely"), zWd, zMzentu};
        QTest::newRow("zmely nothing fits") << "zmely" << none << QStringList{"zentuflash.ini", "mzentu/zentuflash.ini"}
                                            << "unknown" << QStringList{zentuId.arg("zmely"), zWd, zMzentu};
        // Tags are matched by the prefix "zmely" for this family, whereas "zmelfx" and "zmellx"
        // below belong to none.
        QTest::newRow("tag beginning with zmely") << "zmelyx" << QStringList{"mzentu/zentuflash.ini"} << none
                                                  << "mzentu" << QStringList{zentuId.arg("zmelyx"), zWd, zMzentu};
        QTest::newRow("zmelf in pcie") << "zmelf" << QStringList{"pcie/zentuflash.ini"} << none << "pcie"
                                       << QStringList{zentuId.arg("zmelf"), zWd, zPcie};
        QTest::newRow("zmelf never mzentu") << "zmelf" << QStringList{"mzentu/zentuflash.ini"} << none << "unknown"
                                            << QStringList{zentuId.arg("zmelf"), zWd, zPcie};
        QTest::newRow("zmelf working directory first")
            << "zmelf" << QStringList{"zentuflash.ini", "pcie/zentuflash.ini"} << none << "currentdir"
            << QStringList{zentuId.arg("zmelf"), zWd};
        // Both sub-folders fit; tarn is asked first and wins, and tarnv2 is not asked.
        QTest::newRow("zmell in tarn and tarnv2")
            << "zmell" << QStringList{"tarn/vaxoflash.ini", "tarnv2/vaxoflash.ini"} << none << "tarn"
            << QStringList{vaxoId, vWd, vTarn};
        QTest::newRow("zmell in tarnv2") << "zmell" << QStringList{"tarnv2/vaxoflash.ini"}
                                         << QStringList{"tarn/vaxoflash.ini"} << "tarnv2"
                                         << QStringList{vaxoId, vWd, vTarn, vTarnV2};
        QTest::newRow("zmell working directory first") << "zmell" << QStringList{"vaxoflash.ini", "tarn/vaxoflash.ini"}
                                                       << none << "currentdir" << QStringList{vaxoId, vWd};
        // No file exists, yet each candidate is still asked about: the lookup leaves a missing
        // file to the library.
        QTest::newRow("zmell nothing fits")
            << "zmell" << none << none << "unknown" << QStringList{vaxoId, vWd, vTarn, vTarnV2};
        QTest::newRow("zmell never the newer family's file")
            << "zmell" << QStringList{"zentuflash.ini", "mzentu/zentuflash.ini"} << none << "unknown"
            << QStringList{vaxoId, vWd, vTarn, vTarnV2};

        // Tags of no family: nothing is asked, whatever fits.
        const QStringList everything{"zentuflash.ini", "vaxoflash.ini", "mzentu/zentuflash.ini", "pcie/zentuflash.ini",
                                     "tarn/vaxoflash.ini"};
        // Matching respects case, does not trim and does not accept a folder name as a tag. The
        // empty call list means that not even the identity is read.
        for (const char* tag : {"", "zmel", "zmelq", "ZMELY", "Zmelyr", "ZMELL", "zmellx", "zmelfx", "zmel y", " zmely",
                                "currentdir", "7"})
            QTest::newRow(qPrintable(QStringLiteral("tag '%1'").arg(tag)))
                << tag << everything << none << "unknown" << QStringList();
    }

    void findFolder()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, fitting);
        QFETCH(QStringList, other);
        QFETCH(QString, expected);
        QFETCH(QStringList, calls);
        for (const QString& file : fitting)
            QVERIFY(WriteFile(file, "[default]\nfits\n"));
        // Present but without the "fits" line, so the fake answers 1 here and not the 2 of a
        // missing file.
        for (const QString& file : other)
            QVERIFY(WriteFile(file, "[default]\n"));

        QCOMPARE(FindFirmwareFolder(FakeLibs(), tag, 7), expected);
        QCOMPARE(fake.calls, Native(calls));
    }

    // When the identity call fills in nothing, the matches get the zeros it was given.
    void identityFailureLeavesZeros_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("firstMatch");
        QTest::newRow("newer family") << "zmely"
                                      << "matchIniZentu zentuflash.ini 0,0";
        QTest::newRow("older family") << "zmell"
                                      << "matchIni vaxoflash.ini 0,0,0";
    }

    void identityFailureLeavesZeros()
    {
        QFETCH(QString, tag);
        QFETCH(QString, firstMatch);
        fake.identityWrites = false;
        QCOMPARE(FindFirmwareFolder(FakeLibs(), tag, -1), QStringLiteral("unknown"));
        // Guards the two index accesses below; QVERIFY leaves the function when it fails.
        QVERIFY(fake.calls.size() >= 2);
        // Only the end is compared because the newer family's call also logs the tag: "GetEanZentu
        // zmely -1 in=0,0" against "GetEan -1 in=0,0,0".
        QVERIFY2(fake.calls[0].endsWith(tag == "zmell" ? "-1 in=0,0,0" : "-1 in=0,0"), qPrintable(fake.calls[0]));
        // Needs no Native(), as the first candidate is the working directory and its path has no
        // separator.
        QCOMPARE(fake.calls[1], firstMatch);
    }

    // A table without the family's functions (a window built without libraries) finds nothing.
    void missingFunctionsFindNothing()
    {
        // A fitting file for zmely, so "unknown" in its check comes from the empty function table
        // and not from a missing package.
        QVERIFY(WriteFile("zentuflash.ini", "fits\n"));
        QCOMPARE(FindFirmwareFolder(TDeviceLibs(), QStringLiteral("zmely"), 1), QStringLiteral("unknown"));
        QCOMPARE(FindFirmwareFolder(TDeviceLibs(), QStringLiteral("zmell"), 1), QStringLiteral("unknown"));
    }

private:
    // Held by pointer so that init() can create and cleanup() can delete the folder around each
    // case.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_savedDir;
};

} // namespace

// Starts with a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TstPackagesFolder)
#include "tst_packages_folder.moc"
