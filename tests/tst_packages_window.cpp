// The window's package lookup on the simulated libraries: the row's tag and
// card number reach the family's library, and the working directory decides
// where versions and release notes are read.

#include "app/main_form.h"
#include "devices/device_row.h"
#include "platform/open_file.h"
#include "tests/support/main_form_access.h"
#include "tests/support/sim_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

namespace {

// A relative path lands in the current directory, which init has set to the test's own. The parent
// folder is made first because opening a file for writing does not create folders. The file closes
// when the function returns, so a library that reads it afterwards finds the whole content. A
// failed open or a short write gives false.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The version needs three parts with dots between them, as v[2] is read unchecked: "3.12.415"
// becomes major 3, minor 12 and build 415. Identity values are joined by colons, such as 11:22 or
// 5:6:7.
QByteArray Package(const QByteArray& version, const QByteArray& identities)
{
    const QList<QByteArray> v = version.split('.');
    return "[default]\nMajorVersion=" + v[0] + "\nMinorVersion=" + v[1] + "\nBuildNumber=" + v[2] +
           "\n[sim]\nIdentities=" + identities + "\nImage=image.bin\n";
}

// The card numbers 3, 4 and 5 differ from the cards' positions in the list, so a lookup that
// passed a position instead of the row's card number would show in the trace. The first two cards
// have the same identity, and only the second fails to report it.
const char* const kScenario = R"(
[card]
driver = zmely_usb
card_number = 3
identity = 11 22

[card]
driver = zmelf_pci
card_number = 4
identity = 11 22
identity_fails = 1

[card]
driver = zmell_pci
card_number = 5
identity = 5 6 7
)";

QString Call(const TSimCall& call)
{
    return call.function + QLatin1Char('(') + call.args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The texts keep the order of the trace, so comparing the lists checks the order of the calls as
// well as their arguments.
QStringList CallTexts()
{
    QStringList texts;
    for (const TSimCall& call : SimFixture::Trace())
        texts << Call(call);
    return texts;
}

// QtTest runs init and cleanup around each data row, so a row starts with freshly reset libraries,
// an empty temporary directory as the working directory and a new form. The tests then write
// packages by relative path, ask the form through its test access, and compare both the answer and
// the calls the libraries recorded.
class TstPackagesWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY2(SimFixture::Reset(QString::fromLatin1(kScenario)), qPrintable(SimFixture::LastError()));
        // The working directory belongs to the whole process, so the old one is kept before it is
        // changed and cleanup can return to it.
        m_savedDir = QDir::currentPath();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        m_form = std::make_unique<TMainForm>(SimFixture::Libs());
        TMainFormTestAccess::iDrvIndex(*m_form) = DeviceRow::kDriverTag; // as after the first row is built
    }

    // This runs after a failed test too, so what a test leaves half done does not reach the next
    // one.
    void cleanup()
    {
        // The release notes test installs a handler that refers to a local list of its own. That
        // list is gone by now, so the handler must go as well.
        platform::SetOpenFileHandler({});
        m_form.reset();
        // The process has to leave the temporary directory before it is removed, because Windows
        // does not delete a directory that is some process's current one.
        QVERIFY(QDir::setCurrent(m_savedDir));
        m_dir.reset();
    }

    void lookupThroughTheRow_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("calls");

        // The package in the working directory is asked first and lists 99:99, so the search goes
        // on to mzentu and stops there. The one in pcie lists 11:22 too but is not asked.
        QTest::newRow("zmely in mzentu") << "zmely"
                                         << "3"
                                         << "mzentu"
                                         << "3.12.415"
                                         << QStringList{"GetEanZentu(zmely, 3, 11, 22)",
                                                        "matchIniZentu(zentuflash.ini, 11, 22)",
                                                        "matchIniZentu(mzentu/zentuflash.ini, 11, 22)"};
        // The identity call fails and writes nothing: the matches get the zeros the lookup set.
        QTest::newRow("zmelf identity fails")
            << "zmelf"
            << "4"
            << "unknown"
            << ""
            << QStringList{"GetEanZentu(zmelf, 4, ?, ?)", "matchIniZentu(zentuflash.ini, 0, 0)",
                           "matchIniZentu(pcie/zentuflash.ini, 0, 0)"};
        // The package in tarn lists 5:6:8 and differs in the last value alone, so all three values
        // have to reach the match for the search to go on to tarnv2.
        QTest::newRow("zmell in tarnv2") << "zmell"
                                         << "5"
                                         << "tarnv2"
                                         << "2.0.7"
                                         << QStringList{"GetEan(5, 5, 6, 7)", "matchIni(vaxoflash.ini, 5, 6, 7)",
                                                        "matchIni(tarn/vaxoflash.ini, 5, 6, 7)",
                                                        "matchIni(tarnv2/vaxoflash.ini, 5, 6, 7)"};
        QTest::newRow("tag of no family") << "zmelq"
                                          << "3"
                                          << "unknown"
                                          << "" << QStringList();
        // A card text that is no number must end the lookup before any library call, and not be
        // taken for card 0.
        QTest::newRow("card number not a number") << "zmely"
                                                  << "x3"
                                                  << "unknown"
                                                  << "" << QStringList();
    }

    // The same five packages lie there for all rows, so the tag and card number alone decide which
    // library is asked and which folder is found.
    void lookupThroughTheRow()
    {
        QFETCH(QString, tag);
        QFETCH(QString, card);
        QFETCH(QString, expected);
        QFETCH(QString, version);
        QFETCH(QStringList, calls);
        QVERIFY(WriteFile("zentuflash.ini", Package("9.9.9", "99:99")));
        QVERIFY(WriteFile("mzentu/zentuflash.ini", Package("3.12.415", "11:22")));
        QVERIFY(WriteFile("pcie/zentuflash.ini", Package("4.0.0", "11:22")));
        QVERIFY(WriteFile("tarn/vaxoflash.ini", Package("1.0.0", "5:6:8")));
        QVERIFY(WriteFile("tarnv2/vaxoflash.ini", Package("2.0.7", "5:6:7")));
        // Calls made while the form was set up must not count, as the trace is compared as a
        // whole.
        SimFixture::ClearTrace();

        QTreeWidgetItem row;
        DeviceRow::SetSubItem(row, DeviceRow::kCardNumber, card);
        DeviceRow::SetSubItem(row, DeviceRow::kDriverTag, tag);
        const QString folder = TMainFormTestAccess::FindFirmwareFolder(*m_form, &row);
        QCOMPARE(folder, expected);
        QStringList expectedCalls;
        // The libraries get paths with the platform's separators. On Windows the expected
        // mzentu/zentuflash.ini therefore becomes mzentu\zentuflash.ini; elsewhere the text stays
        // as it is.
        for (const QString& call : calls)
            expectedCalls << QDir::toNativeSeparators(call);
        QCOMPARE(CallTexts(), expectedCalls);
        // QDir objects are compared instead of texts, since one directory can be spelled in two
        // ways, for example through a symbolic link.
        for (const TSimCall& call : SimFixture::Trace())
            QCOMPARE(QDir(call.cwd), QDir(m_dir->path()));
        QCOMPARE(TMainFormTestAccess::ReadPackageVersion(*m_form, folder), version);
    }

    // Before the first row is built iDrvIndex is 0, which names the card number, no tag.
    void noTagBeforeTheFirstRow()
    {
        TMainFormTestAccess::iDrvIndex(*m_form) = 0;
        // This package fits card 3, so "unknown" can come from the index alone and not from a lack
        // of packages.
        QVERIFY(WriteFile("zentuflash.ini", Package("1.2.3", "11:22")));
        SimFixture::ClearTrace();
        QTreeWidgetItem row;
        DeviceRow::SetSubItem(row, DeviceRow::kCardNumber, QStringLiteral("3"));
        DeviceRow::SetSubItem(row, DeviceRow::kDriverTag, QStringLiteral("zmely"));
        QCOMPARE(TMainFormTestAccess::FindFirmwareFolder(*m_form, &row), QStringLiteral("unknown"));
        QVERIFY(SimFixture::Trace().isEmpty());
    }

    // The device list shows the version of a package lying in the working directory itself.
    void listShowsWorkingDirectoryPackageVersion()
    {
        QVERIFY(WriteFile("zentuflash.ini", Package("5.1.2", "11:22")));
        QVERIFY(WriteFile("vaxoflash.ini", Package("6.0.1", "5:6:7")));
        m_form->RefreshDeviceList();
        // The tag can serve as the key because the scenario has one card of each tag; two cards
        // with one tag would overwrite each other here.
        QMap<QString, QString> versions;
        for (int i = 0; i < m_form->ListView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem& row = *m_form->ListView->topLevelItem(i);
            versions.insert(DeviceRow::SubItem(row, DeviceRow::kDriverTag),
                            DeviceRow::SubItem(row, DeviceRow::kNewFirmwareVersion));
        }
        const QMap<QString, QString> expected{{"zmely", "5.1.2"}, {"zmelf", ""}, {"zmell", "6.0.1"}};
        QCOMPARE(versions, expected);
    }

    void releaseNotesOpenFromTheWorkingDirectory_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("relativePath");
        // The name "currentdir" stands for the working directory itself, so no folder of that name
        // appears in the path. The other names are used as folders just as they are.
        QTest::newRow("currentdir") << "currentdir"
                                    << "ReleaseNotes.txt";
        QTest::newRow("pcie") << "pcie"
                              << "pcie/ReleaseNotes.txt";
        QTest::newRow("unknown") << "unknown"
                                 << "unknown/ReleaseNotes.txt";
    }

    void releaseNotesOpenFromTheWorkingDirectory()
    {
        QFETCH(QString, folder);
        QFETCH(QString, relativePath);
        QStringList opened;
        // The handler takes the place of really opening a file: it notes the path and reports
        // success.
        platform::SetOpenFileHandler([&opened](const QString& path) {
            opened << path;
            return true;
        });
        // The notes do not exist yet, so the handler must not be called. The same request after
        // the file is written must reach it once.
        TMainFormTestAccess::OpenReleaseNotes(*m_form, folder);
        QVERIFY(opened.isEmpty());

        QVERIFY(WriteFile(relativePath, "notes\n"));
        TMainFormTestAccess::OpenReleaseNotes(*m_form, folder);
        QCOMPARE(opened.size(), 1);
        // The file is compared by QFileInfo and not by the text of its path, which may spell the
        // temporary directory differently.
        QCOMPARE(QFileInfo(opened[0]), QFileInfo(QDir(m_dir->path()).filePath(relativePath)));
        QVERIFY(QFileInfo(opened[0]).isAbsolute());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TMainForm> m_form;
    QString m_savedDir;
};

} // namespace

QTEST_MAIN(TstPackagesWindow)
#include "tst_packages_window.moc"
