// Garbage from the device side as the user sees it in the device list: channel
// data that is odd but possible (names without a zero byte, negative numbers,
// every revision word 65535, product numbers that almost match the dropped
// one, 8-bit names) and package description files that are binary, empty,
// huge or unreadable.

#include "app/main_form.h"
#include "devices/device_row.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// A well-formed device after the one under test: the list goes on past garbage.
const QString kReference = QStringLiteral("[card]\nname = Reference\ndriver = zmell_pci\ncard_number = 99\n"
                                          "serial = 5\nfirmware = 1.2.3\nidentity = 5 6 7\n");

// A short write counts as failure too. The parent folder must exist already.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Bytes of every value, NUL and line ends included, in a fixed order.
QByteArray Junk(qsizetype size)
{
    // Only 64 KB are generated and then repeated, which keeps the 32 MB cases quick.
    QByteArray block(qsizetype(64) * 1024, '\0');
    quint32 state = 12345;
    for (char& byte : block) {
        // Unsigned arithmetic wraps at 32 bits, which this generator relies on. The fixed start
        // value gives the same bytes on each run, and the top byte is used because the low bits of
        // such a generator repeat after a short while.
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    // One copy more than the division gives, then cut to length: 4096 bytes take one copy, 32 MB
    // take 513 copies cut back to 512.
    return block.repeated(size / block.size() + 1).left(size);
}

// Version 3.12.415 for identity 11 22, which the "Newer" device below reports.
const QByteArray kZentuPackage = "[default]\nMajorVersion=3\nMinorVersion=12\nBuildNumber=415\n"
                                 "[sim]\nIdentities=11:22\nImage=image.bin\n";

} // namespace

// Each test writes its files into the temporary working directory, then has ListOn build a window
// from a scenario, and compares the rows. The directory and the window are members, so they last
// until cleanup and the row pointers stay usable after ListOn has returned.
class TstFaultsDevices : public QObject {
    Q_OBJECT
    QString m_savedDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TMainForm> m_form;

    // Builds the window's list on the scenario, in an empty working directory.
    QList<QTreeWidgetItem*> ListOn(const QString& scenario)
    {
        // A scenario that is refused gives an empty list. The tests expect at least the reference
        // row, so their size check then fails, with the reason in the warning.
        if (!SimFixture::Reset(scenario)) {
            qWarning("%s", qPrintable(SimFixture::LastError()));
            return {};
        }
        m_form = std::make_unique<TMainForm>(SimFixture::Libs());
        // Set before the rebuild, so that the global already points at this window while the list
        // is filled.
        MainForm = m_form.get();
        m_form->RefreshDeviceList();
        QList<QTreeWidgetItem*> rows;
        for (int i = 0; i < m_form->ListView->topLevelItemCount(); ++i)
            rows << m_form->ListView->topLevelItem(i);
        return rows;
    }

    // Joins the cells into one text, such as "Reference|99|5|1.2.3|zmell", so that a single
    // comparison covers the row. The new firmware version is not part of it.
    static QString Row(const QTreeWidgetItem& row)
    {
        return QStringList{
            row.text(0), DeviceRow::SubItem(row, DeviceRow::kCardNumber), DeviceRow::SubItem(row, DeviceRow::kSerial),
            DeviceRow::SubItem(row, DeviceRow::kFirmwareVersion), DeviceRow::SubItem(row, DeviceRow::kDriverTag)}
            .join(QLatin1Char('|'));
    }

private slots:
    void init()
    {
        m_savedDir = QDir::currentPath();
        m_dir = std::make_unique<QTemporaryDir>();
        // Starting in an empty folder, a test sees only the package files it writes itself.
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }

    void cleanup()
    {
        // The order matters: the window goes before the pointer to it is cleared, and the working
        // directory is left before its folder is deleted, as some systems refuse to remove a
        // current directory.
        m_form.reset();
        MainForm = nullptr;
        QVERIFY(QDir::setCurrent(m_savedDir));
        m_dir.reset();
    }

    // row: "caption|card|serial|firmware|tag" of the device under test, empty when it is left out.
    void garbageChannelData_showsRowsAsDecoded_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("row");
        // Has no name line, so each case adds its own. It sets no firmware either, and the cases
        // built on it expect 1.0.0 unless they give firmware words.
        const QString base = QStringLiteral("[card]\ncard_number = 1\nserial = 7\ndriver = zmely_usb\n");
        const QString name65 = QString(65, QLatin1Char('N'));
        QTest::newRow("name of 65 bytes without a zero byte") << base + "name = " + name65 + "\n"
                                                              << name65 + "|1|7|1.0.0|zmely";
        // "zmelf" and 60 more letters make 65 bytes; the tag shows just the family part.
        QTest::newRow("driver name of 65 bytes without a zero byte")
            << "[card]\nname = D\ncard_number = 1\nserial = 7\ndriver = zmelf" + QString(60, QLatin1Char('x')) + "\n"
            << "D|1|7|1.0.0|zmelf";
        // -2147483648 is the smallest 32-bit signed number, so a change of sign or type on the way
        // would show.
        QTest::newRow("negative card and serial numbers")
            << "[card]\nname = Neg\ndriver = zmely_usb\ncard_number = -5\nserial = -2147483648\n"
            << "Neg|-5|-2147483648|1.0.0|zmely";
        // The hexadecimal and the decimal text stand for the same 32 bits, all ones, which read as
        // -1 when signed.
        QTest::newRow("card and serial 0xffffffff")
            << "[card]\nname = Ones\ndriver = zmely_usb\ncard_number = 0xffffffff\nserial = 4294967295\n"
            << "Ones|-1|-1|1.0.0|zmely";
        QTest::newRow("every revision word 65535") << base + "name = Max\nfirmware_words = 65535 65535 65535 65535\n"
                                                   << "Max|1|7|65535.65535.65535|zmely";
        // The doubled backslash passes the escape itself to the scenario, which turns it into one
        // byte. The expected text is decoded with the local 8-bit encoding, so it depends on the
        // system just as the shown name does.
        QTest::newRow("Latin-1 name") << base + "name = caf\\xe9\n"
                                      << QString::fromLocal8Bit("caf\xe9") + "|1|7|1.0.0|zmely";
        QTest::newRow("name of 65 bytes 0xff") << base + "name = " + QString("\\xff").repeated(65) + "\n"
                                               << QString::fromLocal8Bit(QByteArray(65, '\xff')) + "|1|7|1.0.0|zmely";
        // One less than the dropped product number; the next case differs from it in the highest
        // byte only.
        QTest::newRow("product 0x30005678") << base + "name = P\nproduct = 0x30005678\n"
                                            << "P|1|7|1.0.0|zmely";
        QTest::newRow("product 0x31005679") << base + "name = P\nproduct = 0x31005679\n"
                                            << "P|1|7|1.0.0|zmely";
        // The bytes 79 56 00 30, lowest first, are 0x30005679, but they are in the second half of
        // the number, so the device stays listed.
        QTest::newRow("product 0x30005679 in the last four bytes")
            << base + "name = P\nproduct = 00 00 00 00 79 56 00 30\n"
            << "P|1|7|1.0.0|zmely";
        QTest::newRow("product 0x30005679 is left out") << base + "name = P\nproduct = 0x30005679\n" << QString();
        // Failed items show as an empty caption or as zeros; the driver name was still read, and
        // that is enough for a row.
        QTest::newRow("every item but the driver name fails") << base + "name = F\nfail_items = 4 5 6 7 9 11 26\n"
                                                              << "|0|0|0.0.0|zmely";
        // Without a driver name no family can be found, so the device is dropped although its
        // other items can be read.
        QTest::newRow("driver name fails: left out") << base + "name = F\nfail_items = 27\n" << QString();
    }

    void garbageChannelData_showsRowsAsDecoded()
    {
        QFETCH(QString, card);
        QFETCH(QString, row);
        const QList<QTreeWidgetItem*> rows = ListOn(card + kReference);
        // The reference device is there in each case; the device under test adds a second row
        // unless it is to be left out.
        QCOMPARE(rows.size(), row.isEmpty() ? 1 : 2);
        if (!row.isEmpty())
            QCOMPARE(Row(*rows.first()), row);
        QCOMPARE(Row(*rows.last()), QStringLiteral("Reference|99|5|1.2.3|zmell"));
    }

    // The newer family's description file in the working directory is broken;
    // the older family's beside it is fine. version: what the newer device's
    // "New firmware version" cell shows.
    void brokenDescriptionFile_showsVersionOnlyWhenReadable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("version");
        QTest::newRow("well-formed") << "good"
                                     << "3.12.415";
        QTest::newRow("binary") << "binary"
                                << "";
        QTest::newRow("empty") << "empty"
                               << "";
        QTest::newRow("32 MB of junk, then the keys") << "huge with keys"
                                                      << "3.12.415";
        QTest::newRow("32 MB of junk") << "huge"
                                       << "";
        QTest::newRow("a folder of that name") << "folder"
                                               << "";
        QTest::newRow("a file that cannot be read") << "unreadable"
                                                    << "";
    }

    void brokenDescriptionFile_showsVersionOnlyWhenReadable()
    {
        QFETCH(QString, kind);
        QFETCH(QString, version);
        const QString ini = m_dir->filePath(QStringLiteral("zentuflash.ini"));
        // Identity 5:6:7 fits the reference device, so its version 6.0.1 shows whether the broken
        // file beside this one does any harm.
        QVERIFY(WriteFile(m_dir->filePath(QStringLiteral("vaxoflash.ini")),
                          "[default]\nMajorVersion=6\nMinorVersion=0\nBuildNumber=1\n[sim]\nIdentities=5:6:7\n"));
        if (kind == QLatin1String("good")) {
            QVERIFY(WriteFile(ini, kZentuPackage));
        } else if (kind == QLatin1String("binary")) {
            QVERIFY(WriteFile(ini, Junk(4096)));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(WriteFile(ini, QByteArray()));
        } else if (kind == QLatin1String("huge with keys")) {
            // The line end in front makes "[default]" start a line of its own, whatever byte the
            // junk ends with.
            QVERIFY(WriteFile(ini, Junk(qsizetype(32) * 1024 * 1024) + "\n" + kZentuPackage));
        } else if (kind == QLatin1String("huge")) {
            QVERIFY(WriteFile(ini, Junk(qsizetype(32) * 1024 * 1024)));
        } else if (kind == QLatin1String("folder")) {
            // Creates a folder under the name where a file is expected.
            QVERIFY(QDir().mkpath(ini));
        }
        // Declared outside the branch so that the object lives until the list has been built and
        // checked.
        std::unique_ptr<TUnreadableFile> unreadable;
        if (kind == QLatin1String("unreadable")) {
            unreadable = std::make_unique<TUnreadableFile>(ini);
            QVERIFY2(unreadable->Failure().isEmpty(), qPrintable(unreadable->Failure()));
        }

        const QList<QTreeWidgetItem*> rows =
            ListOn(QStringLiteral("[card]\nname = Newer\ndriver = zmely_usb\ncard_number = 0\nidentity = 11 22\n") +
                   kReference);

        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->text(0), QStringLiteral("Newer"));
        QCOMPARE(DeviceRow::SubItem(*rows[0], DeviceRow::kNewFirmwareVersion), version);
        // Checked for each kind of file: trouble with the newer family's file must not cost the
        // older device its version.
        QCOMPARE(DeviceRow::SubItem(*rows[1], DeviceRow::kNewFirmwareVersion), QStringLiteral("6.0.1"));
    }
};

// Runs the private slots; each row of a _data function is a run of its own, with init and cleanup
// around it.
QTEST_MAIN(TstFaultsDevices)
#include "tst_faults_devices.moc"
