// The update run on the simulated libraries: which package each device is
// programmed from, the result with its tones and buttons, the power-cycle
// notice, failures, rows of no family and runs without a ticked row.

#include "tests/support/update_run_world.h"
#include "update/run_steps.h"

#include <QAction>

using run_world::Card;
using run_world::kPowerCycleNotice;
using run_world::kSuccessTones;

// All tests share m_world: a test starts it with its own cards and packages, ticks rows, runs the
// update, then reads back the recorded library calls, tones and notices and the form's widgets.
class TstUpdateRun : public QObject {
    Q_OBJECT
    run_world::TWorld m_world;

    // Dereferences the world's form, so a test has to get through Start before its first use.
    TMainForm& Form() { return *m_world.form; }

private slots:
    // Qt Test calls this after each test function and each data row, also when a check has ended
    // the test early. It therefore runs after the familyOfTag and cardNumber rows too, which start
    // no world, and Stop has to cope with that.
    void cleanup()
    {
        // Stop comes before the check because a failing QCOMPARE returns at once and would leave
        // the world running into the next test.
        m_world.Stop();
        // The override cursor belongs to the whole application; one left behind by a run would
        // still be set in the tests that follow.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void packageChoiceAndResult_data()
    {
        // Cards are pieces of scenario text and can be joined with +. A package is a folder, a
        // colon and the identities it fits: ".:11:22, 11:23" is one package in the working
        // directory for two identities. An empty programmed list means that no device may reach
        // its programming call.
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QStringList>("programmed");
        QTest::addColumn<QString>("tones");
        QTest::addColumn<bool>("powerCycle");

        const QString zmely0 = Card("zmely_usb", 0, "11 22");
        QTest::newRow("two zmely, both in the working directory")
            << zmely0 + Card("zmely_usb", 1, "11 23") << QStringList{".:11:22, 11:23"}
            << QStringList{"DoProgramZentu(zmely, 0) in .", "DoProgramZentu(zmely, 1) in ."} << kSuccessTones << false;
        // The working directory wins over pcie. The same tag from pcie gives the power-cycle
        // notice two rows further down, so the notice depends on the folder used and not on the
        // tag alone.
        QTest::newRow("zmelf in the working directory")
            << Card("zmelf_pcie", 0, "11 22") << QStringList{".:11:22", "pcie:11:22"}
            << QStringList{"DoProgramZentu(zmelf, 0) in ."} << kSuccessTones << false;
        // The identity fits, yet the run fails: mzentu is not a place where a zmelf package is
        // taken from. The next row has the same package there and still expects pcie.
        QTest::newRow("zmelf only in mzentu: no package")
            << Card("zmelf_pcie", 0, "11 22") << QStringList{"mzentu:11:22"} << QStringList() << "262/100 262/400"
            << false;
        QTest::newRow("zmelf in mzentu and pcie: pcie")
            << Card("zmelf_pcie", 0, "11 22") << QStringList{"mzentu:11:22", "pcie:11:22"}
            << QStringList{"DoProgramZentu(zmelf, 0) in pcie"} << kSuccessTones << true;
        // For zmely and zmelyr pcie serves as a fallback, and then brings the notice with it. When
        // mzentu fits as well, as in the row after these two, mzentu is used and no notice
        // appears.
        QTest::newRow("zmely only in pcie") << zmely0 << QStringList{"pcie:11:22"}
                                            << QStringList{"DoProgramZentu(zmely, 0) in pcie"} << kSuccessTones << true;
        QTest::newRow("zmelyr only in pcie")
            << Card("zmelyr_usb", 0, "11 22") << QStringList{"pcie:11:22"}
            << QStringList{"DoProgramZentu(zmelyr, 0) in pcie"} << kSuccessTones << true;
        QTest::newRow("zmely in mzentu and pcie: mzentu")
            << zmely0 << QStringList{"mzentu:11:22", "pcie:11:22"} << QStringList{"DoProgramZentu(zmely, 0) in mzentu"}
            << kSuccessTones << false;
        QTest::newRow("zmell in tarn and tarnv2: tarn")
            << Card("zmell_usb", 0, "5 6 7") << QStringList{"tarn:5:6:7", "tarnv2:5:6:7"}
            << QStringList{"DoProgram(0) in tarn"} << kSuccessTones << false;
        QTest::newRow("zmell only in tarnv2") << Card("zmell_usb", 0, "5 6 7") << QStringList{"tarnv2:5:6:7"}
                                              << QStringList{"DoProgram(0) in tarnv2"} << kSuccessTones << false;
        QTest::newRow("zmell in the working directory and tarn")
            << Card("zmell_usb", 0, "5 6 7") << QStringList{".:5:6:7", "tarn:5:6:7"} << QStringList{"DoProgram(0) in ."}
            << kSuccessTones << false;
        // Only the last of the three identity numbers differs, 7 on the card against 8 in the
        // package, so a lookup that compared just the first two would wrongly program the device.
        QTest::newRow("zmell with a package of another identity")
            << Card("zmell_usb", 0, "5 6 7") << QStringList{"tarn:5:6:8"} << QStringList() << "262/100 262/400"
            << false;
        // A failed run shows no power-cycle notice, even with a device from pcie.
        QTest::newRow("programming fails in pcie")
            << Card("zmely_usb", 0, "11 22", "program_result = 5") << QStringList{"pcie:11:22"}
            << QStringList{"DoProgramZentu(zmely, 0) in pcie"} << "262/100 262/400" << false;
    }

    void packageChoiceAndResult()
    {
        // One body serves successful and failed runs; which checks apply follows from the tones
        // and programmed columns.
        QFETCH(QString, cards);
        QFETCH(QStringList, packages);
        QFETCH(QStringList, programmed);
        QFETCH(QString, tones);
        QFETCH(bool, powerCycle);
        QString error;
        QVERIFY2(m_world.Start(cards, packages, error), qPrintable(error));
        QList<int> all;
        for (int i = 0; i < Form().ListView->topLevelItemCount(); ++i)
            all << i;
        m_world.TickAndGoToUpdatePage(all);
        // Read before the run, because a run that programs nothing has to leave Back as it was,
        // whichever state that is.
        const bool backEnabledBefore = Form().BackBtn->isEnabled();

        // The call returns when the run is over, so the results can be checked directly without
        // waiting for events.
        Form().ProgramBtnClick();

        // The rows have no success column: the expected tones decide. "262/100 262/400" differs
        // from kSuccessTones, so such a row expects "Failure!" and visible Back and Next buttons.
        const bool success = tones == kSuccessTones;
        // The name is matched as a prefix, so "DoProgram" collects DoProgramZentu calls as well,
        // in the order they were made.
        QCOMPARE(m_world.FlashCallsOf("DoProgram"), programmed);
        QCOMPARE(m_world.tones.join(' '), tones);
        QCOMPARE(m_world.notices, powerCycle ? QStringList{kPowerCycleNotice} : QStringList());
        // The box waits for the user under the arrow, not the run's hourglass.
        QCOMPARE(m_world.noticeCursors, powerCycle ? QList<int>{Qt::ArrowCursor} : QList<int>());
        QCOMPARE(Form().StatusText->text(), success ? QStringLiteral("Success!") : QStringLiteral("Failure!"));
        QCOMPARE(TMainFormTestAccess::Finished(Form()), success);
        QCOMPARE(Form().BackBtn->isHidden(), success);
        QCOMPARE(Form().NextBtn->isHidden(), success);
        QVERIFY(Form().CloseBtn->isEnabled());
        QCOMPARE(Form().CloseBtn->isDefault(), success);
        // This check and the next demand something only after a success, where neither button may
        // compete with Close for the Enter key. After a failure they pass either way.
        QVERIFY(!Form().ProgramBtn->isDefault() || !success);
        QVERIFY(!Form().NextBtn->isDefault() || !success);
        // A run in which no device reached its programming call can be started again.
        if (programmed.isEmpty()) {
            QVERIFY(Form().ProgramBtn->isEnabled());
            QCOMPARE(Form().BackBtn->isEnabled(), backEnabledBefore);
        } else {
            // Once a programming call was made, even one that failed, the run cannot be started
            // again from this page.
            QVERIFY(!Form().ProgramBtn->isEnabled());
        }

        // Every ticked device is restarted, whatever happened to it.
        QCOMPARE(m_world.FlashCallsOf("cleanup_and_reset").size(), all.size());
        // Programming happens inside the package folder; the run must come back, since package
        // folders such as mzentu are looked up relative to the working directory.
        QCOMPARE(QDir::currentPath(), m_world.dir->path());
        QVERIFY(!TMainFormTestAccess::DoNotUpdateList(Form()));
        // The rebuilt list: nothing ticked, the new version where programming worked.
        QCOMPARE(Form().ListView->topLevelItemCount(), all.size());
        for (int i = 0; i < all.size(); ++i) {
            QVERIFY(!DeviceRow::IsChecked(m_world.Row(i)));
            if (success)
                QCOMPARE(DeviceRow::SubItem(m_world.Row(i), DeviceRow::kFirmwareVersion), QStringLiteral("7.7.7"));
        }
    }

    // The first device fails: the later ones are looked up but not programmed,
    // and all of them are restarted after the programming loop. The status line
    // names each device by its card number while the run is busy with it, under
    // the busy cursor.
    void firstOfThreeFails()
    {
        // Card numbers 4, 7 and 9 differ from the row indexes 0, 1 and 2, so a row index used in
        // place of a card number would show up in the calls and the status texts.
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 4, "11 22", "program_result = 5") + Card("zmely_usb", 7, "11 23") +
                                   Card("zmell_usb", 9, "5 6 7"),
                               {".:11:22, 11:23", "tarn:5:6:7"}, error),
                 qPrintable(error));
        m_world.TickAndGoToUpdatePage({0, 1, 2});
        Form().ProgramBtnClick();

        // Devices 4 and 7 match in the working directory at the first try. Device 9 misses there
        // and matches in tarn, hence its two matchIni calls. After the failure of device 4 the
        // lookups go on up to the file name, but no further programming call follows.
        const QStringList expected{
            "register_printf_callback_zentu(set) in .",
            "register_printf_callback(set) in .",
            "GetEanZentu(zmely, 4, 11, 22) in .",
            "matchIniZentu(zentuflash.ini, 11, 22) in .",
            "SetFilenameZentu(zentuflash.ini) in .",
            "DoProgramZentu(zmely, 4) in .",
            "GetEanZentu(zmely, 7, 11, 23) in .",
            "matchIniZentu(zentuflash.ini, 11, 23) in .",
            "SetFilenameZentu(zentuflash.ini) in .",
            "GetEan(9, 5, 6, 7) in .",
            "matchIni(vaxoflash.ini, 5, 6, 7) in .",
            QDir::toNativeSeparators("matchIni(tarn/vaxoflash.ini, 5, 6, 7) in ."),
            "SetFilename(vaxoflash.ini) in tarn",
            "cleanup_and_reset_zentu(zmely, 4) in .",
            "cleanup_and_reset_zentu(zmely, 7) in .",
            "cleanup_and_reset(9) in .",
        };
        QCOMPARE(m_world.FlashCalls(), expected);
        // Fifteen entries stand against sixteen calls: DoProgramZentu has none here. Both callback
        // registrations come before the first device, so the status still has no number in it.
        const QStringList shown{
            "register_printf_callback_zentu: Programming...",
            "register_printf_callback: Programming...",
            "GetEanZentu: Programming device 4...",
            "matchIniZentu: Programming device 4...",
            "SetFilenameZentu: Programming device 4...",
            "GetEanZentu: Programming device 7...",
            "matchIniZentu: Programming device 7...",
            "SetFilenameZentu: Programming device 7...",
            "GetEan: Programming device 9...",
            "matchIni: Programming device 9...",
            "matchIni: Programming device 9...",
            "SetFilename: Programming device 9...",
            "cleanup_and_reset_zentu: Restarting device 4...",
            "cleanup_and_reset_zentu: Restarting device 7...",
            "cleanup_and_reset: Restarting device 9...",
        };
        QCOMPARE(run_world::g_shownAtCalls, shown);
        QCOMPARE(m_world.tones.join(' '), QStringLiteral("262/100 262/400"));
        QCOMPARE(Form().StatusText->text(), QStringLiteral("Failure!"));
        QVERIFY(!TMainFormTestAccess::Finished(Form()));
        QVERIFY(!Form().BackBtn->isHidden());
        // Unlike a run that programmed nothing, this one reached a programming call, so Back stays
        // visible but disabled.
        QVERIFY(!Form().BackBtn->isEnabled());
        QVERIFY(m_world.LogLines().join('\n').contains(QLatin1String("Error")));
    }

    // A row of no family gets its status text only, and is restarted as a newer device.
    void rowOfNoFamily()
    {
        QString error;
        QVERIFY2(m_world.Start(Card("zmell_usb", 0, "5 6 7") + Card("zmely_usb", 1, "11 22"), {".:5:6:7"}, error),
                 qPrintable(error));
        // The tag is changed in the list row after Start, so the simulated card itself remains a
        // zmely. No package fits its 11 22, but the run still succeeds because this row is not
        // looked up at all.
        DeviceRow::SetSubItem(m_world.Row(1), DeviceRow::kDriverTag, QStringLiteral("zmelq"));
        m_world.TickAndGoToUpdatePage({0, 1});
        Form().ProgramBtnClick();

        const QStringList expected{
            "register_printf_callback_zentu(set) in .",
            "register_printf_callback(set) in .",
            "GetEan(0, 5, 6, 7) in .",
            "matchIni(vaxoflash.ini, 5, 6, 7) in .",
            "SetFilename(vaxoflash.ini) in .",
            "DoProgram(0) in .",
            "cleanup_and_reset(0) in .",
            "cleanup_and_reset_zentu(zmelq, 1) in .",
        };
        QCOMPARE(m_world.FlashCalls(), expected);
        QCOMPARE(m_world.tones.join(' '), kSuccessTones);
        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
    }

    // A failed run in which no device was programmed leaves Start Upgrade
    // enabled and the rebuilt list unticked. Start Upgrade then starts no run:
    // the page shows what entering it shows, without a library call or a tone.
    void startUpgradeWithNoRowTicked()
    {
        QString error;
        // The package is for 99 99 and the card is 11 22, so the lookup fails before any
        // programming call and the button stays enabled.
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22"), {".:99:99"}, error), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        Form().ProgramBtnClick();
        QCOMPARE(Form().StatusText->text(), QStringLiteral("Failure!"));
        QVERIFY(Form().ProgramBtn->isEnabled());
        QVERIFY(!DeviceRow::IsChecked(m_world.Row(0)));
        // The first run left calls and tones behind; without clearing both, the checks for
        // emptiness below would see those.
        SimFixture::ClearTrace();
        m_world.tones.clear();

        // A real click, unlike a direct call of ProgramBtnClick, also needs the button to be
        // enabled and connected.
        QTest::mouseClick(Form().ProgramBtn, Qt::LeftButton);

        QVERIFY(SimFixture::Trace().isEmpty());
        QVERIFY(m_world.tones.isEmpty());
        QCOMPARE(Form().StatusText->text(), QStringLiteral("No devices are selected."));
        QVERIFY(!Form().ProgramBtn->isEnabled());
        QVERIFY(!TMainFormTestAccess::Finished(Form()));
        QVERIFY(Form().BackBtn->isVisible() && Form().BackBtn->isEnabled());
        QVERIFY(Form().NextBtn->isVisible() && !Form().NextBtn->isEnabled());
        QVERIFY(Form().CloseBtn->isEnabled() && !Form().CloseBtn->isDefault());
        QVERIFY(m_world.notices.isEmpty());
    }

    // Outside a run the page follows the ticks; a run's result stands until the
    // page is entered again, also when the list is rebuilt.
    void resultStandsAfterARebuild_data()
    {
        // The two rows leave Start Upgrade in different states: disabled after the success,
        // enabled after the failure without programming.
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("status");
        QTest::newRow("success") << ".:11:22"
                                 << "Success!";
        QTest::newRow("failure, nothing programmed") << ".:99:99"
                                                     << "Failure!";
    }

    void resultStandsAfterARebuild()
    {
        QFETCH(QString, package);
        QFETCH(QString, status);
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22"), {package}, error), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        Form().ProgramBtnClick();
        QCOMPARE(Form().StatusText->text(), status);
        const bool programEnabled = Form().ProgramBtn->isEnabled();

        // The device change rebuilds the list and Select All then ticks the new row. Outside a
        // finished run that tick would update the page, so both steps try to displace the result.
        QCOMPARE(Form().WMDeviceChange(), 1L);
        Form().SelectAllAction->trigger();

        // Shows that the tick really took effect; otherwise an unchanged status would prove
        // nothing.
        QVERIFY(DeviceRow::IsChecked(m_world.Row(0)));
        QCOMPARE(Form().StatusText->text(), status);
        QCOMPARE(Form().ProgramBtn->isEnabled(), programEnabled);
    }

    // The run compares whole tags with case; the package lookup's prefix test does not apply.
    void familyOfTag_data()
    {
        // The family travels as an int, which Qt Test can store in a column and print without a
        // metatype declaration for the enum.
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<int>("family");
        const int newer = int(update::TFamily::Newer);
        const int older = int(update::TFamily::Older);
        const int none = int(update::TFamily::None);
        QTest::newRow("zmely") << QByteArray("zmely") << newer;
        QTest::newRow("zmelyr") << QByteArray("zmelyr") << newer;
        QTest::newRow("zmelf") << QByteArray("zmelf") << newer;
        QTest::newRow("zmell") << QByteArray("zmell") << older;
        QTest::newRow("longer tag") << QByteArray("zmelyx") << none;
        QTest::newRow("driver name") << QByteArray("zmell_usb") << none;
        QTest::newRow("upper case") << QByteArray("ZMELL") << none;
        QTest::newRow("empty") << QByteArray() << none;
    }

    void familyOfTag()
    {
        QFETCH(QByteArray, tag);
        QFETCH(int, family);
        QCOMPARE(int(update::FamilyOfTag(tag)), family);
    }

    void cardNumber_data()
    {
        // For invalid texts the card column is only a filler, since parsing should throw before
        // the comparison.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("card");
        QTest::newRow("zero") << "0" << true << 0;
        // The largest 32-bit signed value must still parse; the last row is one higher and must be
        // refused instead of wrapping around.
        QTest::newRow("large") << "2147483647" << true << 2147483647;
        QTest::newRow("negative") << "-3" << true << -3;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("letters") << "x1" << false << 0;
        QTest::newRow("too large") << "2147483648" << false << 0;
    }

    void cardNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, card);
        // Both outcomes are checked. If "x1" were parsed as 0 without an exception, the comparison
        // with the filler 0 would pass, and QVERIFY(valid) would then fail the test. A valid text
        // that throws fails in the handler, with the error's message.
        try {
            QCOMPARE(update::ParseCardNumber(text), card);
            QVERIFY(valid);
        } catch (const update::TRunError& e) {
            QVERIFY2(!valid, qPrintable(e.Message()));
            QVERIFY(e.Message().contains(QLatin1String("card number")));
        }
    }

    // Enter on the focused Start Upgrade runs the update; after a successful
    // run Enter gives Close, which has the focus, and ends the program.
    void enterStartsTheRunThenCloses()
    {
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22"), {".:11:22"}, error), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        Form().ProgramBtn->setFocus();
        QTest::keyClick(Form().ProgramBtn, Qt::Key_Return);
        QCOMPARE(m_world.FlashCallsOf("DoProgramZentu"), QStringList{"DoProgramZentu(zmely, 0) in ."});
        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        QVERIFY(Form().isVisible());
        // The key goes to whichever widget has the focus, not to CloseBtn by name, so the test
        // also fails if the run leaves the focus elsewhere.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!Form().isVisible());
    }
};

// Supplies main with the application object that the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstUpdateRun)
#include "tst_update_run.moc"
