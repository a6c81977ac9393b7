// The update run's calls in order, on the threads and in the folders where
// they belong; errors that end the run; and what the user can do meanwhile.

#include "platform/state_folder.h"
#include "tests/support/run_record_file.h"
#include "tests/support/update_run_world.h"

#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>

using run_world::Card;
using run_world::kSuccessTones;

namespace {

// Stand-ins for single library functions; the rest stays the simulator.
QString g_removeWhileProgramming;

int32_t ZEL_API FitsOnlyInMzentu(const char* path, int32_t, int32_t)
{
    return QByteArray(path).startsWith("mzentu") ? 0 : 1;
}

int32_t ZEL_API ProgramAndRemoveTheFolder(const char*, int32_t)
{
    // The folder the run came from goes away while the device is programmed.
    QDir(g_removeWhileProgramming).removeRecursively();
    return 0;
}

int32_t ZEL_API RestartThatFails(const char* tag, int32_t card)
{
    SimFixture::Libs().cleanup_and_reset_zentu(tag, card);
    return -10;
}

// The newest run record's text, with line feeds for line ends.
QString NewestRecord()
{
    const QString folder = platform::RunRecordsFolder();
    const QStringList records = record_file::Records(folder);
    QFile file(QDir(folder).filePath(records.value(records.size() - 1)));
    if (records.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll())
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // Windows' line ends
}

} // namespace

class TstUpdateRunOrder : public QObject {
    Q_OBJECT
    run_world::TWorld m_world;

    TMainForm& Form() { return *m_world.form; }

private slots:
    void cleanup()
    {
        m_world.Stop();
        g_removeWhileProgramming.clear();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Callbacks newer family first; per device identity, matches, file name,
    // programming on a worker in the package folder; resets after all programming.
    void callOrderThreadsAndFolders()
    {
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22") + Card("zmell_usb", 1, "5 6 7"),
                               {"mzentu:11:22", "tarn:5:6:7"}, error),
                 qPrintable(error));
        m_world.TickAndGoToUpdatePage({0, 1});
        Form().ProgramBtnClick();

        const QStringList expected{
            "register_printf_callback_zentu(set) in .",
            "register_printf_callback(set) in .",
            "GetEanZentu(zmely, 0, 11, 22) in .",
            "matchIniZentu(zentuflash.ini, 11, 22) in .",
            QDir::toNativeSeparators("matchIniZentu(mzentu/zentuflash.ini, 11, 22) in ."),
            "SetFilenameZentu(zentuflash.ini) in mzentu",
            "DoProgramZentu(zmely, 0) in mzentu",
            "GetEan(1, 5, 6, 7) in .",
            "matchIni(vaxoflash.ini, 5, 6, 7) in .",
            QDir::toNativeSeparators("matchIni(tarn/vaxoflash.ini, 5, 6, 7) in ."),
            "SetFilename(vaxoflash.ini) in tarn",
            "DoProgram(1) in tarn",
            "cleanup_and_reset_zentu(zmely, 0) in .",
            "cleanup_and_reset(1) in .",
        };
        QCOMPARE(m_world.FlashCalls(), expected);
        const quint64 gui = SimFixture::CurrentThreadId();
        for (const TSimCall& call : SimFixture::Trace()) {
            const bool programming = call.function.startsWith(QLatin1String("DoProgram"));
            QVERIFY2((call.thread != gui) == programming, qPrintable(call.function));
        }
        // The progress of both programming calls is in the log, in lines.
        const QStringList log = m_world.LogLines();
        QCOMPARE(log.filter(QStringLiteral("Writing block 2/2")).size(), 2);
        QCOMPARE(m_world.tones.join(' '), kSuccessTones);
    }

    // Identity values stay from one device to the next: a device whose identity
    // call writes nothing is matched with the last device's values.
    void identityValuesCarryOver()
    {
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22") + Card("zmely_usb", 1, "11 23", "identity_fails = 1"),
                               {".:11:22"}, error),
                 qPrintable(error));
        m_world.TickAndGoToUpdatePage({0, 1});
        Form().ProgramBtnClick();
        const QStringList matches = m_world.FlashCallsOf("matchIniZentu(zentuflash.ini");
        QCOMPARE(matches, (QStringList{"matchIniZentu(zentuflash.ini, 11, 22) in .",
                                       "matchIniZentu(zentuflash.ini, 11, 22) in ."}));
        QVERIFY(m_world.FlashCalls().contains("GetEanZentu(zmely, 1, ?, ?) in ."));
        // The simulated device refuses a package of another identity.
        QCOMPARE(m_world.tones.join(' '), QStringLiteral("262/100 262/400"));
    }

    // An error ends the run: "Failure!", its message as a line of the log, the
    // failure tone, no restarts; the closing steps run all the same.
    void errorEndsTheRun_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cwdAfter"); // relative to the package folder
        QTest::newRow("package folder cannot be entered") << "enter"
                                                          << "Cannot enter the package folder mzentu in "
                                                          << ".";
        QTest::newRow("folder cannot be returned to") << "return"
                                                      << "Cannot return to the folder "
                                                      << "gone";
        QTest::newRow("card number not a number") << "card"
                                                  << "The card number \"x0\" of a device row is not a number"
                                                  << ".";
    }

    void errorEndsTheRun()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QString, cwdAfter);
#ifdef Q_OS_WIN
        if (fault == "return")
            QSKIP("Windows does not remove a folder that is in use as a working directory");
#endif
        TDeviceLibs libs = SimFixture::Libs();
        QStringList packages{"mzentu:11:22"};
        if (fault == "enter") {
            libs.matchIniZentu = &FitsOnlyInMzentu;
            packages.clear();
        } else if (fault == "return") {
            libs.DoProgramZentu = &ProgramAndRemoveTheFolder;
        }
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22") + Card("zmely_usb", 1, "11 22"), packages, error, &libs),
                 qPrintable(error));
        g_removeWhileProgramming = m_world.dir->path();
        if (fault == "card")
            DeviceRow::SetSubItem(m_world.Row(0), DeviceRow::kCardNumber, QStringLiteral("x0"));
        m_world.TickAndGoToUpdatePage({0, 1});
        Form().Memo1->appendPlainText(QStringLiteral("earlier line"));

        Form().ProgramBtnClick();

        QCOMPARE(Form().StatusText->text(), QStringLiteral("Failure!"));
        const QStringList log = m_world.LogLines();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.first(), QStringLiteral("earlier line"));
        QVERIFY2(log.last().startsWith(message), qPrintable(log.last()));
        QCOMPARE(m_world.tones.join(' '), QStringLiteral("262/400"));
        QVERIFY(m_world.FlashCallsOf("cleanup_and_reset").isEmpty());
        QVERIFY(m_world.FlashCallsOf("GetEanZentu(zmely, 1").isEmpty()); // no later row
        QVERIFY(Form().CloseBtn->isEnabled());
        QVERIFY(!TMainFormTestAccess::DoNotUpdateList(Form()));
        QVERIFY(!TMainFormTestAccess::RunActive(Form()));
        QVERIFY(!TMainFormTestAccess::Finished(Form()));
        // The closing rebuild ran: the list is there again, nothing ticked.
        QCOMPARE(Form().ListView->topLevelItemCount(), 2);
        QVERIFY(!DeviceRow::IsChecked(m_world.Row(0)));
        if (cwdAfter == ".")
            QCOMPARE(QDir::currentPath(), m_world.dir->path());
        else
            QVERIFY(!QDir(m_world.dir->path()).exists());
    }

    // Close and Esc during a run: the window stays until the run is over, then
    // the close box's request takes effect.
    void closeDuringTheRun()
    {
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22", {}, 300), {".:11:22"}, error), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        bool visibleAfterEsc = false;
        bool visibleAfterClose = false;
        bool closeEnabled = true;
        QTimer::singleShot(50, &Form(), [&] {
            closeEnabled = Form().CloseBtn->isEnabled();
            QTest::keyClick(&Form(), Qt::Key_Escape);
            visibleAfterEsc = Form().isVisible();
            Form().close();
            visibleAfterClose = Form().isVisible();
        });
        Form().ProgramBtnClick();

        QVERIFY(!closeEnabled);
        QVERIFY(visibleAfterEsc);
        QVERIFY(visibleAfterClose);
        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        QCOMPARE(m_world.FlashCallsOf("DoProgramZentu").size(), 1);
        QVERIFY(Form().isVisible()); // until control is back in the message loop
        QTRY_VERIFY(!Form().isVisible());
    }

    // The close box during the first of two devices: unlike a signal it stops
    // nothing; the second device is programmed, and the record says when the
    // window was closed.
    void closeDuringTheRun_goesOnAndIsRecorded()
    {
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22", {}, 300) + Card("zmely_usb", 1, "11 22", {}, 300),
                               {".:11:22"}, error),
                 qPrintable(error));
        m_world.TickAndGoToUpdatePage({0, 1});
        QTimer::singleShot(50, &Form(), [&] { Form().close(); });
        Form().ProgramBtnClick();

        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        QCOMPARE(m_world.FlashCallsOf("DoProgramZentu").size(), 2);
        const QString record = NewestRecord();
        QVERIFY2(record.contains(QRegularExpression(QStringLiteral(
                     "\nClose requested: the window was closed at [-0-9T:]+Z, during device 1 \\(serial 100000\\); "
                     "the run went on to its end.\n"))),
                 qPrintable(record));
        QVERIFY(!record.contains(QStringLiteral("Stop requested")));
        QTRY_VERIFY(!Form().isVisible());
    }

    // A restart call that fails changes neither the status nor the tones; the
    // log says which device to plug in again.
    void restartThatFails_isSaidInTheLog()
    {
        TDeviceLibs libs = SimFixture::Libs();
        libs.cleanup_and_reset_zentu = &RestartThatFails;
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22"), {".:11:22"}, error, &libs), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});

        Form().ProgramBtnClick();

        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        QCOMPARE(m_world.tones.join(' '), kSuccessTones);
        QCOMPARE(m_world.LogLines().filter(QStringLiteral("could not be restarted")),
                 QStringList{"Device 0 could not be restarted (result -10); unplug it and plug it in again."});
    }

    // The page keys of a tab control do nothing while a device is programmed:
    // the Select Devices page, whose ticks and menu the run relies on, stays away.
    void pageKeysDuringTheRun()
    {
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22", {}, 300), {".:11:22"}, error), qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        QList<int> pages;
        QTimer::singleShot(50, &Form(), [&] {
            Form().Memo1->setFocus();
            for (const QKeyCombination keys :
                 {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, Qt::CTRL | Qt::Key_Tab}) {
                QTest::keyClick(Form().Memo1, keys.key(), keys.keyboardModifiers());
                pages << Form().PageControl->currentIndex();
            }
        });
        Form().ProgramBtnClick();

        QCOMPARE(pages, (QList<int>{2, 2, 2}));
        QCOMPARE(Form().PageControl->currentIndex(), 2);
        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
    }

    // Rows are read when the loop reaches them; a rebuild asked for meanwhile waits.
    void ticksChangedDuringTheRun()
    {
        QString error;
        QVERIFY2(
            m_world.Start(Card("zmely_usb", 0, "11 22", {}, 200) + Card("zmely_usb", 1, "11 22"), {".:11:22"}, error),
            qPrintable(error));
        m_world.TickAndGoToUpdatePage({0, 1});
        QTreeWidgetItem* second = &m_world.Row(1);
        bool sameRowsAfterRefresh = false;
        QTimer::singleShot(50, &Form(), [&] {
            Form().RefreshDeviceList();
            sameRowsAfterRefresh = &m_world.Row(1) == second;
            DeviceRow::SetChecked(*second, false);
        });
        Form().ProgramBtnClick();

        QVERIFY(sameRowsAfterRefresh);
        QCOMPARE(m_world.FlashCallsOf("DoProgramZentu"), QStringList{"DoProgramZentu(zmely, 0) in ."});
        QCOMPARE(m_world.FlashCallsOf("cleanup_and_reset"), QStringList{"cleanup_and_reset_zentu(zmely, 0) in ."});
        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
    }
};

QTEST_MAIN(TstUpdateRunOrder)
#include "tst_update_run_order.moc"
