// The version a package declares and where its release notes are opened from.

#include "packages/firmware_folder.h"
#include "packages/release_notes.h"
#include "platform/open_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace packages;

namespace {

// Creates the parent folders first, since the rows name files such as "tarnv2/vaxoflash.ini" in
// folders that do not exist yet. A failed or short write gives false, because the returned count
// then differs from the size.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Takes the three values as bytes and not as numbers, so that rows can pass hexadecimal, invalid
// or NUL-holding text through to the reader unchanged.
QByteArray Version(const QByteArray& major, const QByteArray& minor, const QByteArray& build)
{
    return "[default]\nMajorVersion=" + major + "\nMinorVersion=" + minor + "\nBuildNumber=" + build + "\n";
}

using FileMap = QMap<QString, QByteArray>; // path relative to the working directory -> contents

// Both halves work on a temporary package root passed as an argument, so the process's working
// directory does not matter here. The version cases compare the text built from three profile
// integers; the release notes cases replace the platform's open call with a recorder and look at
// which paths reach it.
class TstPackagesVersion : public QObject {
    Q_OBJECT
private slots:
    // The installed handlers refer to a local list of the test that set them, so they must be gone
    // before a later call could use it. Qt Test runs this after each function and data row, also
    // when a check has left the function early.
    void cleanup() { platform::SetOpenFileHandler({}); }

    void version_data()
    {
        QTest::addColumn<FileMap>("files");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");

        // The file used by the rows about the values themselves; the folder and the tag vary
        // further down.
        const QString m = QStringLiteral("mzentu/zentuflash.ini");
        QTest::newRow("three numbers") << FileMap{{m, Version("3", "12", "415")}} << "mzentu"
                                       << "zmely"
                                       << "3.12.415";
        // Zero is a valid number, so this is a version and not a missing one.
        QTest::newRow("all zero") << FileMap{{m, Version("0", "0", "0")}} << "mzentu"
                                  << "zmely"
                                  << "0.0.0";
        // All three numbers are required; with one missing the result is empty and not a shortened
        // "2.0".
        QTest::newRow("no build number") << FileMap{{m, "[default]\nMajorVersion=2\nMinorVersion=0\n"}} << "mzentu"
                                         << "zmely"
                                         << "";
        // A -1 in the file has the same effect as a missing key, and one such number empties the
        // whole version.
        QTest::newRow("minus one counts as absent") << FileMap{{m, Version("1", "-1", "3")}} << "mzentu"
                                                    << "zmely"
                                                    << "";
        QTest::newRow("not a number") << FileMap{{m, Version("1", "2", "beta")}} << "mzentu"
                                      << "zmely"
                                      << "";
        // The build value is read as "3 ; build", which is no integer, so there is no version.
        QTest::newRow("inline comment is part of the value") << FileMap{{m, Version("1", "2", "3 ; build")}} << "mzentu"
                                                             << "zmely"
                                                             << "";
        // As the Windows profile functions read it: the value ends at the NUL.
        QTest::newRow("NUL inside the build number") << FileMap{{m, Version("3", "12",
                                                                            QByteArray("41\0"
                                                                                       "5",
                                                                                       4))}}
                                                     << "mzentu"
                                                     << "zmely"
                                                     << "3.12.41";
        // The parts are parsed and printed again in decimal: 0x10 is 16, $a is 10 and 0X1F is 31.
        QTest::newRow("hexadecimal") << FileMap{{"tarnv2/vaxoflash.ini", Version("0x10", "$a", "0X1F")}} << "tarnv2"
                                     << "zmell"
                                     << "16.10.31";
        // Blanks, quotes and letter case follow the profile reader's rules, so this file gives the
        // same version as a plainly written one.
        QTest::newRow("quoted and spaced") << FileMap{{m, "[ DEFAULT ]\n majorversion = \"4\" \nMINORVERSION=5\n"
                                                          "BuildNumber='6'\n"}}
                                           << "mzentu"
                                           << "zmely"
                                           << "4.5.6";
        // Only -1 stands for absence; -2 is an ordinary number and is printed with its sign.
        QTest::newRow("other negative numbers shown") << FileMap{{m, Version("-2", "0", "1")}} << "mzentu"
                                                      << "zmely"
                                                      << "-2.0.1";
        QTest::newRow("keys in another section") << FileMap{{m, "[other]\nMajorVersion=1\nMinorVersion=2\n"
                                                                "BuildNumber=3\n"}}
                                                 << "mzentu"
                                                 << "zmely"
                                                 << "";
        QTest::newRow("missing file") << FileMap{} << "pcie"
                                      << "zmelf"
                                      << "";
        QTest::newRow("pcie") << FileMap{{"pcie/zentuflash.ini", Version("7", "8", "9")}} << "pcie"
                              << "zmelf"
                              << "7.8.9";
        QTest::newRow("tarn reads vaxoflash.ini") << FileMap{{"tarn/vaxoflash.ini", Version("1", "2", "3")}} << "tarn"
                                                  << "zmell"
                                                  << "1.2.3";
        // The folder decides which description file is read. In tarn that is vaxoflash.ini, and a
        // complete version in the other family's file is not used instead.
        QTest::newRow("tarn ignores zentuflash.ini")
            << FileMap{{"tarn/zentuflash.ini", Version("1", "2", "3")}} << "tarn"
            << "zmell"
            << "";
        QTest::newRow("mzentu ignores vaxoflash.ini")
            << FileMap{{"mzentu/vaxoflash.ini", Version("1", "2", "3")}} << "mzentu"
            << "zmely"
            << "";

        // The working directory's package: the family's file decides.
        const FileMap both{{"zentuflash.ini", Version("5", "0", "1")}, {"vaxoflash.ini", Version("2", "1", "0")}};
        // With both families' files side by side the folder name does not say which one is meant,
        // so the tag chooses: zmely, zmelyr and zmelf read 5.0.1 here and zmell reads 2.1.0.
        QTest::newRow("currentdir zmely") << both << "currentdir"
                                          << "zmely"
                                          << "5.0.1";
        QTest::newRow("currentdir zmelyr") << both << "currentdir"
                                           << "zmelyr"
                                           << "5.0.1";
        QTest::newRow("currentdir zmelf") << both << "currentdir"
                                          << "zmelf"
                                          << "5.0.1";
        QTest::newRow("currentdir zmell") << both << "currentdir"
                                          << "zmell"
                                          << "2.1.0";
        // There is no fallback to the other family's file, whose version would describe a package
        // for different devices.
        QTest::newRow("currentdir zmell without its file")
            << FileMap{{"zentuflash.ini", Version("5", "0", "1")}} << "currentdir"
            << "zmell"
            << "";
        // An empty tag belongs to no family, so neither file is chosen although both are complete.
        QTest::newRow("currentdir without tag") << both << "currentdir"
                                                << ""
                                                << "";
        QTest::newRow("currentdir other tag") << both << "currentdir"
                                              << "zmelq"
                                              << "";
        // "unknown" is the lookup's answer for no package. Neither a file in the root nor one in a
        // real folder of that name may give it a version.
        QTest::newRow("unknown") << FileMap{{"zentuflash.ini", Version("5", "0", "1")},
                                            {"unknown/zentuflash.ini", Version("5", "0", "1")}}
                                 << "unknown"
                                 << "zmely"
                                 << "";
        // Only the known package folders are read; another name gives nothing even when a valid
        // file lies there.
        QTest::newRow("not a folder name") << FileMap{{"other/zentuflash.ini", Version("5", "0", "1")}} << "other"
                                           << "zmely"
                                           << "";
    }

    void version()
    {
        QFETCH(FileMap, files);
        QFETCH(QString, folder);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // WriteFile() creates the sub-folders, and a failed write ends the row here, so it cannot
        // pass as an expected empty version.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(WriteFile(dir.filePath(it.key()), it.value()));

        QCOMPARE(PackageVersionForFolder(dir.path(), folder, tag), expected);
        // Without the tag only the sub-folders have a version.
        QCOMPARE(ReadPackageVersion(dir.path(), folder), folder == kCurrentDir ? QString() : expected);
    }

    // The path is put together from the folder name alone. No tag is needed, since the notes have
    // the same file name in each folder.
    void releaseNotes_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("currentdir") << "currentdir"
                                    << "ReleaseNotes.txt";
        QTest::newRow("mzentu") << "mzentu"
                                << "mzentu/ReleaseNotes.txt";
        QTest::newRow("tarnv2") << "tarnv2"
                                << "tarnv2/ReleaseNotes.txt";
        // Unlike the version, the notes path is also built for "unknown", which is treated as a
        // plain sub-folder name.
        QTest::newRow("unknown") << "unknown"
                                 << "unknown/ReleaseNotes.txt";
    }

    void releaseNotes()
    {
        QFETCH(QString, folder);
        QFETCH(QString, relativePath);
        QTemporaryDir dir;
        // Built with '/' on every platform, as the expected path is compared as text and
        // ReleaseNotesPath() does not use native separators.
        const QString expected = dir.path() + QLatin1Char('/') + relativePath;
        QCOMPARE(ReleaseNotesPath(dir.path(), folder), expected);

        QStringList opened;
        // Records the path where the real handler would start a program. The list is captured by
        // reference, so it has to outlive each call made through the handler.
        platform::SetOpenFileHandler([&opened](const QString& path) {
            opened << path;
            return true;
        });
        // Called before the file exists, with the handler already installed, so a wrong attempt to
        // open it would be recorded.
        OpenReleaseNotes(dir.path(), folder);
        QCOMPARE(opened, QStringList()); // missing: nothing opens, nothing is said

        // Uses the expected path, which also creates the package folder where there is one.
        QVERIFY(WriteFile(expected, "notes\n"));
        OpenReleaseNotes(dir.path(), folder);
        // Exactly one entry: the first call added nothing, and the second passed on the same path
        // that ReleaseNotesPath() gives.
        QCOMPARE(opened, QStringList{expected});
    }

    // A folder named like the notes file is not opened.
    void releaseNotesDirectoryNotOpened()
    {
        QTemporaryDir dir;
        // mkpath() makes every part a directory, so the path exists but is no regular file; a mere
        // check for existence would not be enough to pass.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("tarn/ReleaseNotes.txt")));
        QStringList opened;
        platform::SetOpenFileHandler([&opened](const QString& path) {
            opened << path;
            return true;
        });
        OpenReleaseNotes(dir.path(), kTarn);
        QVERIFY(opened.isEmpty());
    }
};

} // namespace

// A QCoreApplication is enough, because the recorder stands in for the desktop when notes are
// opened.
QTEST_GUILESS_MAIN(TstPackagesVersion)
#include "tst_packages_version.moc"
