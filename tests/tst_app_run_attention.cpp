// What the desktop is told of an update run outside the window, the calls to
// the taskbar recorded: the run's progress as the window's bar shows it, and,
// only when the run ends while the user works in another program, the failed
// state, a call for attention and one notification with the result; all of
// it gone when the user is back.

#include "app/run_attention.h"
#include "platform/taskbar.h"
#include "tests/support/update_run_world.h"
#include "tests/support/user_elsewhere.h"

#include <QWindow>

#include <memory>

using run_world::Card;

namespace {

// Each call as a line: "progress 1/2", "failed", "attention", "clear",
// "notify <summary> | <body>" with " (failure)" for bad news.
class TRecordedTaskbar final : public platform::TTaskbar {
public:
    explicit TRecordedTaskbar(QStringList& calls) : m_calls(calls) {}
    void ShowProgress(int value, int maximum) override
    {
        m_calls << QStringLiteral("progress %1/%2").arg(value).arg(maximum);
    }
    void ShowFailed() override { m_calls << QStringLiteral("failed"); }
    void CallForAttention() override { m_calls << QStringLiteral("attention"); }
    void Clear() override { m_calls << QStringLiteral("clear"); }
    void Notify(const QString& summary, const QString& body, bool failure) override
    {
        m_calls << QStringLiteral("notify ") + summary + QStringLiteral(" | ") + body +
                       (failure ? QStringLiteral(" (failure)") : QString());
    }

private:
    QStringList& m_calls;
};

const QString kTwoDevices = Card("zmely_usb", 0, "11 22") + Card("zmely_usb", 1, "11 23");
const QString kFirstOfTwoFails = Card("zmely_usb", 0, "11 22", "program_result = 5") + Card("zmely_usb", 1, "11 23");
const QStringList kTwoPackages{".:11:22, 11:23"};

} // namespace

class TstAppRunAttention : public QObject {
    Q_OBJECT
    run_world::TWorld m_world;
    QStringList m_calls;
    int m_taskbarsMade = 0;
    run_world::TUserElsewhere m_user{m_world};

    TMainForm& Form() { return *m_world.form; }

private slots:
    void init()
    {
        TRunAttention::SetTaskbarFactory([this](QWidget&) {
            ++m_taskbarsMade;
            return std::make_unique<TRecordedTaskbar>(m_calls);
        });
    }

    void cleanup()
    {
        m_world.Stop();
        m_user.Reset();
        TRunAttention::SetTaskbarFactory({});
        m_calls.clear();
        m_taskbarsMade = 0;
    }

    void endOfRun_data()
    {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<bool>("userElsewhere");
        QTest::addColumn<QStringList>("calls");     // until the run has ended
        QTest::addColumn<QStringList>("afterBack"); // once the user is back

        const QStringList twoDone{"progress 0/1", "progress 0/2", "progress 1/2", "progress 2/2"};
        QTest::newRow("two devices, user watching")
            << kTwoDevices << kTwoPackages << false << twoDone + QStringList{"clear"} << QStringList();
        QTest::newRow("two devices, user elsewhere")
            << kTwoDevices << kTwoPackages << true
            << twoDone + QStringList{"attention", "notify Firmware update finished: Success! | Devices in this run: 2"}
            << QStringList{"clear"};
        // The bar stops at the device that failed; the second is not programmed.
        const QStringList firstFails{"progress 0/1", "progress 0/2"};
        QTest::newRow("first of two fails, user watching")
            << kFirstOfTwoFails << kTwoPackages << false << firstFails + QStringList{"clear"} << QStringList();
        QTest::newRow("first of two fails, user elsewhere")
            << kFirstOfTwoFails << kTwoPackages << true
            << firstFails + QStringList{"failed", "attention",
                                        "notify Firmware update finished: Failure! | Devices in this run: 2 (failure)"}
            << QStringList{"clear"};
        // No fitting package: the device is begun and the run fails before programming anything.
        QTest::newRow("no package, user elsewhere")
            << Card("zmelf_pcie", 0, "11 22") << QStringList{"mzentu:11:22"} << true
            << QStringList{"progress 0/1", "failed", "attention",
                           "notify Firmware update finished: Failure! | Devices in this run: 1 (failure)"}
            << QStringList{"clear"};
    }

    void endOfRun()
    {
        QFETCH(QString, cards);
        QFETCH(QStringList, packages);
        QFETCH(bool, userElsewhere);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, afterBack);
        m_user.StartWithAllTicked(cards, packages);
        if (userElsewhere)
            QVERIFY(m_user.Leaves());

        Form().ProgramBtnClick();
        QCOMPARE(m_calls, calls);

        m_calls.clear();
        QVERIFY(m_user.ComesBack());
        QTRY_COMPARE(m_calls, afterBack);
        // Nothing more when the user leaves and comes back again.
        QVERIFY(m_user.Leaves());
        QVERIFY(m_user.ComesBack());
        QTest::qWait(50);
        QCOMPARE(m_calls, afterBack);
        QCOMPARE(m_taskbarsMade, 1);
    }

    // The notice to power cycle waits for a click: the user elsewhere hears of
    // the result before it, not once it is answered.
    void notifiedBeforeThePowerCycleBox()
    {
        m_user.StartWithAllTicked(Card("zmely_usb", 0, "11 22"), {"pcie:11:22"});
        QStringList callsAtBox;
        SetInformationHandler([&](QWidget*, const QString&, const QString&) { callsAtBox = m_calls; });
        QVERIFY(m_user.Leaves());

        Form().ProgramBtnClick();

        QCOMPARE(callsAtBox, (QStringList{"progress 0/1", "progress 1/1", "attention",
                                          "notify Firmware update finished: Success! | Devices in this run: 1"}));
        QCOMPARE(m_calls, callsAtBox);
    }

    // A run that ends while the user is away, then another one started before
    // the user came back: the first result gives way, and the second is told once.
    void nextRunClearsTheLastResult()
    {
        m_user.StartWithAllTicked(Card("zmelf_pcie", 0, "11 22"), {"mzentu:11:22"});
        QVERIFY(m_user.Leaves());
        Form().ProgramBtnClick();
        QVERIFY(Form().ProgramBtn->isEnabled()); // nothing was programmed: it can start again
        m_calls.clear();

        DeviceRow::SetChecked(m_world.Row(0), true);
        Form().ProgramBtnClick();

        QCOMPARE(m_calls,
                 (QStringList{"clear", "progress 0/1", "failed", "attention",
                              "notify Firmware update finished: Failure! | Devices in this run: 1 (failure)"}));
    }
};

QTEST_MAIN(TstAppRunAttention)
#include "tst_app_run_attention.moc"
