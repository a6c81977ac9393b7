// The wizard's check after its run, on the simulated libraries: one log line
// per programmed device when its outcome is known, "Failure!" with the failure
// tone for an update that did not take, the deadline for a device that stays
// away, and no extra library call during the run itself.

#include "tests/support/run_record_file.h"
#include "tests/support/update_run_world.h"

using run_world::Card;
using run_world::kSuccessTones;

class TstAppConfirm : public QObject {
    Q_OBJECT
    run_world::TWorld m_world;
    QTemporaryDir m_state;

    TMainForm& Form() { return *m_world.form; }

private slots:
    void initTestCase() { record_file::UseStateRoot(m_state.path()); }

    void cleanup()
    {
        m_world.Stop();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<int>("awayMs");     // a device notice comes after this long; -1 none
        QTest::addColumn<QString>("line");   // the log's line for the device
        QTest::addColumn<QString>("status"); // once the outcome is known
        QTest::addColumn<QString>("tones");

        QTest::newRow("confirmed at once") << Card("zmely_usb", 0, "11 22", "firmware = 1.0.0")
                                           << QStringList{".:11:22"} << -1 << "Device 100000 now runs firmware 7.7.7."
                                           << "Success!" << kSuccessTones;
        QTest::newRow("confirmed after 1.5 s away, at the device notice")
            << Card("zmely_usb", 0, "11 22", "firmware = 1.0.0\nreappear_ms = 1500") << QStringList{".:11:22"} << 1600
            << "Device 100000 now runs firmware 7.7.7."
            << "Success!" << kSuccessTones;
        QTest::newRow("not taken: Failure! and its tone")
            << Card("zmely_usb", 0, "11 22", "firmware = 1.0.0\nkeeps_firmware = 1") << QStringList{".:11:22"} << -1
            << "Device 100000 still reports firmware 1.0.0 after its update to 7.7.7: the update did not take effect."
            << "Failure!" << kSuccessTones + QStringLiteral(" 262/400");
        QTest::newRow("not back by the deadline")
            << Card("zmely_usb", 0, "11 22", "firmware = 1.0.0\nstays_away = 1") << QStringList{".:11:22"} << -1
            << "Device 100000 has not come back since its restart; unplug it and plug it in again, then look at its "
               "firmware in the list."
            << "Success!" << kSuccessTones;
        QTest::newRow("pcie: pending its power cycle")
            << Card("zmelf_pcie", 0, "11 22", "firmware = 1.0.0") << QStringList{"pcie:11:22"} << -1
            << "Device 100000 runs firmware 7.7.7 after its power cycle; the wizard checks it when it next starts."
            << "Success!" << kSuccessTones;
    }

    void outcomes()
    {
        QFETCH(QString, card);
        QFETCH(QStringList, packages);
        QFETCH(int, awayMs);
        QFETCH(QString, line);
        QFETCH(QString, status);
        QFETCH(QString, tones);
        QString error;
        QVERIFY2(m_world.Start(card, packages, error), qPrintable(error));
        TMainFormTestAccess::ConfirmTimeoutMs(Form()) = 3000;
        m_world.TickAndGoToUpdatePage({0});

        Form().ProgramBtnClick();

        // The run itself lists nothing: the one listing is the rebuild at its end.
        const QList<TSimCall> trace = SimFixture::Trace();
        QCOMPARE(std::count_if(trace.cbegin(), trace.cend(),
                               [](const TSimCall& call) { return call.function == "busUnloadLibrary"; }),
                 1);
        if (awayMs >= 0) {
            QVERIFY(!m_world.LogLines().contains(line)); // not back yet
            QTest::qWait(awayMs);
            Form().WMDeviceChange();
        }
        QTRY_VERIFY2_WITH_TIMEOUT(m_world.LogLines().contains(line), qPrintable(m_world.LogLines().join('\n')), 10000);
        QCOMPARE(m_world.LogLines().filter(QStringLiteral("Device 100000 ")).size(), 1); // once
        QCOMPARE(Form().StatusText->text(), status);
        QCOMPARE(m_world.tones.join(' '), tones);
    }

    // A second device that never shows up leaves the first one's outcome
    // alone, and the deadline decides only the one still awaited.
    void deadlineDecidesOnlyTheOpenOnes()
    {
        QString error;
        QVERIFY2(m_world.Start(Card("zmely_usb", 0, "11 22", "firmware = 1.0.0") +
                                   Card("zmely_usb", 1, "11 23", "firmware = 1.0.0\nstays_away = 1"),
                               {".:11:22, 11:23"}, error),
                 qPrintable(error));
        TMainFormTestAccess::ConfirmTimeoutMs(Form()) = 500;
        m_world.TickAndGoToUpdatePage({0, 1});

        Form().ProgramBtnClick();

        QVERIFY(m_world.LogLines().contains("Device 100000 now runs firmware 7.7.7."));
        QTRY_VERIFY_WITH_TIMEOUT(!m_world.LogLines().filter("Device 100011 has not come back").isEmpty(), 10000);
        QCOMPARE(m_world.LogLines().filter(QStringLiteral("Device 1000")).size(), 2);
    }
};

QTEST_MAIN(TstAppConfirm)
#include "tst_app_confirm.moc"
