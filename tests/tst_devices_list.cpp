// Rebuilding the device list in the window: on the simulated libraries end to
// end, and on an in-process fake where the test must act inside a library call.

#include "app/main_form.h"
#include "devices/device_listing.h"
#include "devices/device_row.h"
#include "platform/working_dir.h"
#include "tests/support/fake_bus.h"
#include "tests/support/main_form_access.h"
#include "tests/support/sim_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <stdexcept>

namespace {

using Access = TMainFormTestAccess;

// USB device on channel 0, a four-channel card on 1 to 4, then a channel of no
// driver family, the dropped product, and a device whose product number holds
// the dropped value in its last four bytes only.
const char* const kMixedWorld = R"(
[card]
name = USB device
driver = zmelyr_usb
hardware_type = 86
card_number = 7
serial = -3
firmware_words = 1234 7 5 3
identity = 11 22

[card]
channels = 4
name = PCIe card
driver = zmell_pci
hardware_type = 76
card_number = 8
serial = 200001
firmware = 4.1.2
identity = 5 6 7

[card]
name = Unknown driver
driver = zmelq
card_number = 9

[card]
name = Dropped product
product = 0x30005679
card_number = 10

[card]
name = Last four only
driver = ZMELYR
product = 00 00 00 00 79 56 00 30
card_number = 11
)";

// The items come in display order. The tree owns them, so the pointers hold only as long as the
// items stay in the list; fetch them again after a rebuild.
QList<QTreeWidgetItem*> Rows(const TMainForm& form)
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < form.ListView->topLevelItemCount(); ++i)
        rows.append(form.ListView->topLevelItem(i));
    return rows;
}

// Takes column 0 of each row, so one comparison checks both the row order and which devices were
// left out.
QStringList Captions(const TMainForm& form)
{
    QStringList captions;
    for (const QTreeWidgetItem* row : Rows(form))
        captions.append(row->text(0));
    return captions;
}

// Creates the parent folder first, because opening a file for writing does not create folders. A
// failed open marks the test as failed but returns only from this helper, so the caller runs on.
void WriteFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Splits the version at its dots and needs three parts: "3.12.415" becomes MajorVersion=3,
// MinorVersion=12 and BuildNumber=415. The identities are joined by colons, so "11:22" answers the
// scenario line "identity = 11 22".
QByteArray PackageFile(const char* version, const char* identities)
{
    const QStringList parts = QString::fromLatin1(version).split(QLatin1Char('.'));
    return QStringLiteral("[default]\nMajorVersion=%1\nMinorVersion=%2\nBuildNumber=%3\n[sim]\nIdentities=%4\n")
        .arg(parts[0], parts[1], parts[2], QLatin1String(identities))
        .toLatin1();
}

// Packages for kMixedWorld: zmell devices take the older family's file in the
// working directory, never the newer family's file lying beside it; the USB
// device fits mzentu; the last device fits nothing.
void WriteMixedPackages(const QTemporaryDir& packages)
{
    WriteFile(packages.filePath("vaxoflash.ini"), PackageFile("4.5.6", "5:6:7"));
    // No device in kMixedWorld has identity 1 1, and 9.9.9 is expected nowhere, so a version read
    // from this file would stand out in a comparison.
    WriteFile(packages.filePath("zentuflash.ini"), PackageFile("9.9.9", "1:1"));
    WriteFile(packages.filePath("mzentu/zentuflash.ini"), PackageFile("3.12.415", "11:22"));
}

// "channel:item" for each item read from a channel, as callsTheBusLibraryInOrder lists them.
QStringList Reads(int channel, const QList<int>& items)
{
    // Channel 2 with item 6 gives "2:6".
    QStringList reads;
    for (int item : items)
        reads.append(QStringLiteral("%1:%2").arg(channel).arg(item));
    return reads;
}

// The override cursor's shape, or -1 when none is set.
int OverrideCursorShape()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}

} // namespace

// Each test builds a form, points the global MainForm at it and calls RefreshDeviceList, then
// reads the rows back. Scenario tests describe the devices as text for SimFixture and can inspect
// its call trace; FakeBus tests set channels directly and can run code inside a library call
// through onCall. The form is local to its test, so it is gone before cleanup runs.
class TstDevicesList : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The fake keeps its channels, calls and hook in static members, which outlive a test,
        // hence the reset before each one.
        FakeBus::Reset();
        m_startDir = platform::CurrentDirectory();
    }

    void cleanup()
    {
        // The directory goes back first, since a failing comparison on the next line returns from
        // cleanup at once.
        platform::ChangeDirectory(m_startDir);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The pointer refers to a form that was destroyed when the test function returned.
        MainForm = nullptr;
    }

    // The scenario has eight channels but three rows: the four-channel card gives one row, and
    // channels 5 and 6 give none.
    void listsOneRowPerDeviceInChannelOrder()
    {
        QVERIFY2(SimFixture::Reset(QString::fromLatin1(kMixedWorld)), qPrintable(SimFixture::LastError()));
        TMainForm form(SimFixture::Libs());
        MainForm = &form;
        form.RefreshDeviceList();

        QCOMPARE(Captions(form), QStringList({"USB device", "PCIe card", "Last four only"}));
        const QList<QTreeWidgetItem*> rows = Rows(form);
        // Row number and channel number part ways here: the card fills channels 1 to 4, and
        // channels 5 and 6 are left out, so the third row belongs to channel 7.
        const QList<int> channels = {0, 1, 7};
        const QStringList tags = {"zmelyr", "zmell", "zmely"};
        // Indices into ImageListDevList, in row order: the device with hardware_type 86 expects 8,
        // the one with 76 expects 7, and the one that sets no type expects 0.
        const QList<int> pictures = {8, 7, 0};
        for (int i = 0; i < rows.size(); ++i) {
            const QTreeWidgetItem& row = *rows[i];
            QCOMPARE(DeviceRow::Channel(row), channels[i]);
            QCOMPARE(DeviceRow::SubItem(row, DeviceRow::kDriverTag), tags[i]);
            QCOMPARE(DeviceRow::SubItem(row, DeviceRow::kReleaseNotes), "View");
            // QIcon has no equality operator, but copies of one icon share a cache key.
            QCOMPARE(row.icon(0).cacheKey(), form.ImageListDevList.at(pictures[i]).cacheKey());
            QVERIFY(row.flags() & Qt::ItemIsUserCheckable);
            QCOMPARE(row.data(0, Qt::CheckStateRole), QVariant(Qt::Unchecked)); // a box is shown, unticked
        }
        QCOMPARE(DeviceRow::SubItem(*rows[0], DeviceRow::kCardNumber), "7");
        QCOMPARE(DeviceRow::SubItem(*rows[0], DeviceRow::kSerial), "-3");
        // From firmware_words = 1234 7 5 3 the version takes the fourth, third and first word; the
        // second, 7, does not appear in it.
        QCOMPARE(DeviceRow::SubItem(*rows[0], DeviceRow::kFirmwareVersion), "3.5.1234");
        QCOMPARE(DeviceRow::SubItem(*rows[1], DeviceRow::kFirmwareVersion), "4.1.2");
        QCOMPARE(DeviceRow::SubItem(*rows[1], DeviceRow::kSerial), "200001");
        QCOMPARE(form.ListView->topLevelItem(0)->text(2), "-3"); // the Serial column shows sub-item 1
    }

    void callsTheBusLibraryInOrder()
    {
        QVERIFY(SimFixture::Reset(QString::fromLatin1(kMixedWorld)));
        TMainForm form(SimFixture::Libs());
        MainForm = &form;
        form.RefreshDeviceList();

        QStringList busCalls;
        // The trace also holds calls to the other device libraries; only names that start with
        // "bus" count here. A channel read is noted as "channel:item", other calls by name, so the
        // whole sequence can be compared as one list.
        for (const TSimCall& call : SimFixture::Trace()) {
            if (call.function.startsWith(QLatin1String("bus")))
                busCalls.append(call.function == QLatin1String("busGetChannelData")
                                    ? call.args.value(0) + QLatin1Char(':') + call.args.value(1)
                                    : call.function);
        }
        // The items in the order they are read for a device that gets a row. The order matters
        // because a channel is given up as soon as an item rules it out: after 6 for the further
        // channels of a card, after 11 for the dropped product, after 27 for an unknown driver
        // name.
        const QList<int> all = {6, 4, 11, 27, 26, 5, 7, 9};
        // Unloading comes before initializing, and the channels are counted before the first read.
        // The reads add up to 34: three full sets of eight, three single ones, four for channel 5
        // and three for channel 6.
        const QStringList expected = QStringList{"busUnloadLibrary", "busInitializeLibrary", "busGetNumberOfChannels"} +
                                     Reads(0, all) +                                 // USB device
                                     Reads(1, all) +                                 // first channel of the card
                                     Reads(2, {6}) + Reads(3, {6}) + Reads(4, {6}) + // its other channels
                                     Reads(5, all.mid(0, 4)) +                       // no driver family
                                     Reads(6, all.mid(0, 3)) +                       // dropped product
                                     Reads(7, all);
        QCOMPARE(busCalls, expected); // and no unload at the end
    }

    void newFirmwareVersionFromTheFittingPackage()
    {
        QVERIFY(SimFixture::Reset(QString::fromLatin1(kMixedWorld)));
        QTemporaryDir packages;
        WriteMixedPackages(packages);
        // The packages are looked up from the working directory, so this has to happen before the
        // list is rebuilt.
        QVERIFY(platform::ChangeDirectory(packages.path()));
        TMainForm form(SimFixture::Libs());
        MainForm = &form;
        form.RefreshDeviceList();

        const QList<QTreeWidgetItem*> rows = Rows(form);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(DeviceRow::SubItem(*rows[0], DeviceRow::kNewFirmwareVersion), "3.12.415");
        // The expected 4.5.6 is from vaxoflash.ini; 9.9.9 would mean that the newer family's file
        // beside it had been used.
        QCOMPARE(DeviceRow::SubItem(*rows[1], DeviceRow::kNewFirmwareVersion), "4.5.6");
        QCOMPARE(DeviceRow::SubItem(*rows[2], DeviceRow::kNewFirmwareVersion), ""); // nothing fits
    }

    // A front-end without a window lists the rows the window shows, each with
    // the package folder its version comes from; the listing begins once the
    // channels are counted, before the first channel is read.
    void listingWithoutAWindowGivesTheSameRows()
    {
        QVERIFY(SimFixture::Reset(QString::fromLatin1(kMixedWorld)));
        QTemporaryDir packages;
        WriteMixedPackages(packages);
        QVERIFY(platform::ChangeDirectory(packages.path()));
        // Starts at -1 so that a callback that never ran cannot be mistaken for a count of zero.
        int32_t counted = -1;
        QStringList callsBefore;
        QList<devices::TListedDevice> listed;
        devices::ListDevices(
            SimFixture::Libs(), packages.path(),
            [&](int32_t channelCount) {
                counted = channelCount;
                // Copies the trace as it stands inside the callback. Read after ListDevices
                // returns, it would hold the channel reads too and prove nothing about the order.
                for (const TSimCall& call : SimFixture::Trace())
                    callsBefore.append(call.function);
            },
            [&](const devices::TListedDevice& device) { listed.append(device); });
        // Counts channels, not devices: one, four for the card, and three more single ones.
        QCOMPARE(counted, 8);
        QCOMPARE(callsBefore, QStringList({"busUnloadLibrary", "busInitializeLibrary", "busGetNumberOfChannels"}));

        TMainForm form(SimFixture::Libs());
        MainForm = &form;
        form.RefreshDeviceList();
        const QList<QTreeWidgetItem*> rows = Rows(form);
        // Must hold before the loop, which uses the row index for both lists.
        QCOMPARE(listed.size(), rows.size());
        // One folder for each row: a subfolder by its name, "currentdir" for a package in the
        // working directory itself, "unknown" when no package fits.
        const QStringList folders = {"mzentu", "currentdir", "unknown"};
        for (int i = 0; i < rows.size(); ++i) {
            const devices::TListedDevice& device = listed[i];
            const QTreeWidgetItem& row = *rows[i];
            QCOMPARE(device.packageFolder, folders[i]);
            QCOMPARE(device.row.caption, row.text(0));
            QCOMPARE(device.row.channel, DeviceRow::Channel(row));
            QCOMPARE(device.row.cardNumber, DeviceRow::SubItem(row, DeviceRow::kCardNumber));
            QCOMPARE(device.row.serialNumber, DeviceRow::SubItem(row, DeviceRow::kSerial));
            QCOMPARE(device.row.firmwareVersion, DeviceRow::SubItem(row, DeviceRow::kFirmwareVersion));
            QCOMPARE(device.packageVersion, DeviceRow::SubItem(row, DeviceRow::kNewFirmwareVersion));
            QCOMPARE(device.row.driverTag, DeviceRow::SubItem(row, DeviceRow::kDriverTag));
        }
    }

    void noChannelsGiveAnEmptyList()
    {
        TMainForm form(FakeBus::Libs());
        MainForm = &form;
        // One row is listed first, so that the empty result below shows old rows being removed and
        // not just a list that was never filled.
        FakeBus::channels = {TFakeChannel{}};
        form.RefreshDeviceList();
        QCOMPARE(form.ListView->topLevelItemCount(), 1);

        FakeBus::channels.clear();
        // Drops the calls of the first rebuild, leaving those of the second for the comparison.
        FakeBus::calls.clear();
        form.RefreshDeviceList();
        QCOMPARE(form.ListView->topLevelItemCount(), 0);
        QCOMPARE(FakeBus::calls, QStringList({"busUnloadLibrary", "busInitializeLibrary", "busGetNumberOfChannels"}));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(form.ListView->updatesEnabled());
    }

    // The wait cursor and the suspended repainting cover the channel reads,
    // and both are undone afterwards.
    void waitCursorWhileChannelsAreRead()
    {
        TMainForm form(FakeBus::Libs());
        MainForm = &form;
        FakeBus::channels = {TFakeChannel{}, TFakeChannel{}};
        QStringList seen;
        // The hook runs inside each library call, so it records the cursor and the repaint state
        // at that very moment. The call text is cut at its first space, which drops the channel
        // and item numbers.
        FakeBus::onCall = [&](const QString& call) {
            seen.append(QStringLiteral("%1 cursor %2 updates %3")
                            .arg(call.section(QLatin1Char(' '), 0, 0))
                            .arg(OverrideCursorShape())
                            .arg(form.ListView->updatesEnabled()));
        };
        form.RefreshDeviceList();
        // The hook refers to local variables of this test, so it is removed once the rebuild is
        // over.
        FakeBus::onCall = nullptr;

        QCOMPARE(seen.mid(0, 3),
                 QStringList({"busUnloadLibrary cursor -1 updates 1", "busInitializeLibrary cursor -1 updates 1",
                              "busGetNumberOfChannels cursor -1 updates 1"}));
        // Three calls to set up and count, then eight item reads for each of the two channels: 19
        // in all.
        QCOMPARE(seen.size(), 3 + 2 * 8);
        for (const QString& call : seen.mid(3))
            QCOMPARE(call, QStringLiteral("busGetChannelData cursor %1 updates 0").arg(int(Qt::WaitCursor)));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(form.ListView->updatesEnabled());
    }

    // An error ends the rebuild and reaches the caller; the cursor and the
    // repainting are back, the rows listed before it stay, and so does a
    // device whose package lookup failed, without a new version.
    void errorInTheRowLoop_data()
    {
        // failingCall is compared with the whole text of a call, so it must match exactly;
        // "busGetChannelData 1 26" is item 26 of channel 1. newVersions holds one entry for each
        // caption.
        QTest::addColumn<QString>("failingCall");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("newVersions");
        // The read fails before channel 1 has its row, so only the row of channel 0 is left.
        QTest::newRow("reading a channel")
            << QStringLiteral("busGetChannelData 1 26") << QStringList{"Before the error"} << QStringList{""};
        // The lookup comes after the row has been added, so the failing device keeps its row, with
        // an empty version.
        QTest::newRow("package lookup") << QStringLiteral("GetEanZentu 1")
                                        << QStringList{"Before the error", "Lookup fails"} << QStringList{"", ""};
    }

    void errorInTheRowLoop()
    {
        QFETCH(QString, failingCall);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, newVersions);

        // Replacing entries in this local copy leaves the fake's own table as it was for other
        // tests.
        TDeviceLibs libs = FakeBus::Libs();
        // The newer family's identity call, through the fake's hook: card N is "GetEanZentu N".
        libs.GetEanZentu = [](const char*, int32_t card, int32_t* id1, int32_t* id2) -> int32_t {
            FakeBus::calls.append(QStringLiteral("GetEanZentu %1").arg(card));
            if (FakeBus::onCall)
                FakeBus::onCall(FakeBus::calls.last());
            *id1 = card;
            *id2 = 0;
            return 0;
        };
        // Answers 1 whatever the identity; with that answer the first row is expected to show no
        // new version.
        libs.matchIniZentu = [](const char*, int32_t, int32_t) -> int32_t { return 1; };
        TMainForm form(libs);
        MainForm = &form;
        // The third channel comes after the failure in both cases, so its row would show that the
        // loop had gone on.
        FakeBus::channels = {TFakeChannel{}, TFakeChannel{}, TFakeChannel{}};
        FakeBus::channels[0].deviceName = "Before the error";
        FakeBus::channels[1].deviceName = "Lookup fails";
        FakeBus::channels[1].cardNumber = 1;
        FakeBus::channels[2].cardNumber = 2;
        // Throwing from the hook makes the exception come out of the library call itself, in the
        // middle of the rebuild.
        FakeBus::onCall = [failingCall](const QString& call) {
            if (call == failingCall)
                throw std::runtime_error("library failed");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, form.RefreshDeviceList());
        FakeBus::onCall = nullptr;

        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(form.ListView->updatesEnabled());
        QCOMPARE(Captions(form), captions);
        QStringList shownVersions;
        for (const QTreeWidgetItem* row : Rows(form))
            shownVersions.append(DeviceRow::SubItem(*row, DeviceRow::kNewFirmwareVersion));
        QCOMPARE(shownVersions, newVersions);
    }

    // The fake is emptied before the flag is tested: a rebuild that ran anyway would leave no rows
    // and record calls, so both would be noticed.
    void doNotUpdateListLeavesEverythingAlone()
    {
        TMainForm form(FakeBus::Libs());
        MainForm = &form;
        FakeBus::channels = {TFakeChannel{}, TFakeChannel{}};
        form.RefreshDeviceList();
        QTreeWidgetItem* first = form.ListView->topLevelItem(0);
        DeviceRow::SetChecked(*first, true);

        Access::DoNotUpdateList(form) = true;
        FakeBus::channels.clear();
        FakeBus::calls.clear();
        form.RefreshDeviceList();
        // The direct call and the action are tried one after the other, as both have to respect
        // the flag.
        form.RefreshAction->trigger();

        QVERIFY(FakeBus::calls.isEmpty());
        QCOMPARE(form.ListView->topLevelItemCount(), 2);
        // The same pointer means the row was kept, not replaced by an equal one.
        QCOMPARE(form.ListView->topLevelItem(0), first);
        QVERIFY(DeviceRow::IsChecked(*first));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void subItemIndicesAreSetByTheFirstRow()
    {
        TMainForm form(FakeBus::Libs());
        MainForm = &form;
        TFakeChannel notFirst;
        // A channel that is not the first on its card gets no row, so this list stays empty and
        // both indices keep the value 0.
        notFirst.channelOnCard = 1;
        FakeBus::channels = {notFirst};
        form.RefreshDeviceList();
        QCOMPARE(Access::iRelNotesIndex(form), 0);
        QCOMPARE(Access::iDrvIndex(form), 0);

        // The skipped channel comes first again; the indices change to 4 and 5 with the row of the
        // second channel.
        FakeBus::channels = {notFirst, TFakeChannel{}};
        form.RefreshDeviceList();
        QCOMPARE(Access::iRelNotesIndex(form), 4);
        QCOMPARE(Access::iDrvIndex(form), 5);
    }

    void rebuildForgetsTicksAndSelection()
    {
        TMainForm form(FakeBus::Libs());
        MainForm = &form;
        FakeBus::channels = {TFakeChannel{}, TFakeChannel{}};
        form.RefreshDeviceList();
        // The tick and the selection are set on different rows, so each is checked on its own.
        DeviceRow::SetChecked(*form.ListView->topLevelItem(0), true);
        form.ListView->topLevelItem(1)->setSelected(true);

        form.RefreshAction->trigger(); // F5 and the Refresh button
        QCOMPARE(form.ListView->topLevelItemCount(), 2);
        for (const QTreeWidgetItem* row : Rows(form))
            QVERIFY(!DeviceRow::IsChecked(*row));
        QVERIFY(form.ListView->selectedItems().isEmpty());
    }

    // On the Select Devices page Next follows the ticks; a rebuild unticks all.
    void rebuildDisablesNextOnTheSelectDevicesPage()
    {
        TMainForm form(FakeBus::Libs());
        MainForm = &form;
        FakeBus::channels = {TFakeChannel{}};
        form.RefreshDeviceList();
        // The page is switched before the tick is set, because Next follows the ticks on this
        // page.
        form.PageControl->setCurrentWidget(form.SelectDevicesSheet);
        DeviceRow::SetChecked(*form.ListView->topLevelItem(0), true);
        // Without this check the last one would also pass if Next had been disabled all along.
        QVERIFY(form.NextBtn->isEnabled());

        form.RefreshDeviceList();
        QVERIFY(!form.NextBtn->isEnabled());
    }

private:
    QString m_startDir;
};

// Supplies main with the application object that widgets and the override cursor need. As the
// class with Q_OBJECT is in a .cpp file, its moc output has to be included below.
QTEST_MAIN(TstDevicesList)
#include "tst_devices_list.moc"
