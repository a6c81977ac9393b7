// Blinking the LEDs of the ticked devices: the call order on the simulated bus
// library (with the waits recorded, not slept), the real 300 ms spacing for one
// device, and the wait cursor around a blink.

#include "devices/led_blink.h"
#include "tests/support/fake_bus.h"
#include "tests/support/interactions_world.h"
#include "tests/support/main_form_access.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

using namespace devices;
using namespace InteractionsWorld;

namespace {

QString CallText(const TSimCall& call)
{
    return call.function + QLatin1Char('(') + call.args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList BusCalls(const QList<TSimCall>& trace)
{
    QStringList calls;
    for (const TSimCall& call : trace) {
        if (call.function.startsWith(QLatin1String("bus")))
            calls << CallText(call);
    }
    return calls;
}

// One device's blink with the wait after each LED call written as "wait 300".
QStringList DeviceBlink(int channel, int handle)
{
    QStringList calls{QStringLiteral("busOpenChannel(%1, 0)").arg(channel)};
    for (int cycle = 0; cycle < 5; ++cycle) {
        calls << QStringLiteral("busFlashLeds(%1, 0, 300)").arg(handle) << QStringLiteral("wait 300");
        calls << QStringLiteral("busFlashLeds(%1, 1, 300)").arg(handle) << QStringLiteral("wait 300");
    }
    calls << QStringLiteral("busClose(%1)").arg(handle);
    return calls;
}

} // namespace

class TstDevicesInteractionsLeds : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY2(SimFixture::Reset(QString::fromLatin1(kScenario)), qPrintable(SimFixture::LastError())); }

    void cleanup()
    {
        FakeBus::Reset();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Devices blink one after the other: open, five on/off pairs each call
    // followed by a wait, close. A channel the library does not know gets its
    // blink all the same, with the error code passed on as the handle.
    void blinkOrder_data()
    {
        QTest::addColumn<QList<int32_t>>("channels");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("none") << QList<int32_t>{} << QStringList{"busInitializeLibrary()", "busUnloadLibrary()"};
        QTest::newRow("two devices") << QList<int32_t>{1, 4}
                                     << QStringList{"busInitializeLibrary()"} + DeviceBlink(1, 1) + DeviceBlink(4, 2) +
                                            QStringList{"busUnloadLibrary()"};
        QTest::newRow("no such channel") << QList<int32_t>{99}
                                         << QStringList{"busInitializeLibrary()"} + DeviceBlink(99, -2) +
                                                QStringList{"busUnloadLibrary()"};
    }

    void blinkOrder()
    {
        QFETCH(QList<int32_t>, channels);
        QFETCH(QStringList, expected);
        SimFixture::ClearTrace();
        QStringList calls;
        qsizetype seen = 0;
        // The waits slot in between the library calls made so far.
        const auto noteWait = [&](int milliseconds) {
            const QList<TSimCall> trace = SimFixture::Trace();
            calls << BusCalls(trace.mid(seen)) << QStringLiteral("wait %1").arg(milliseconds);
            seen = trace.size();
        };
        BlinkLeds(SimFixture::Libs(), channels, noteWait);
        calls << BusCalls(SimFixture::Trace().mid(seen));
        QCOMPARE(calls, expected);
    }

    // "Flash LEDs" on the window: only the ticked row blinks (not the selected
    // one), with the library's calls 300 ms apart.
    void flashLedsBlinksTheTickedRowWithRealWaits()
    {
        TPackageFolder folder;
        QVERIFY(folder.Ok());
        std::unique_ptr<TMainForm> form = ShowForm();
        QVERIFY(form);
        QTreeWidget& list = *form->ListView;
        DeviceRow::SetChecked(*list.topLevelItem(2), true); // C, channel 3
        list.topLevelItem(0)->setSelected(true);
        DeviceRow::SetChecked(*list.topLevelItem(0), false);
        QCOMPARE(Ticks(list), "0010");
        form->PopupMenu1Popup();
        QVERIFY(form->FlashLEDs1->isEnabled());

        SimFixture::ClearTrace();
        form->FlashLEDs1->trigger();
        const QList<TSimCall> trace = SimFixture::Trace();

        QStringList expected =
            QStringList{"busInitializeLibrary()"} + DeviceBlink(3, 1) + QStringList{"busUnloadLibrary()"};
        expected.removeAll(QStringLiteral("wait 300"));
        QCOMPARE(BusCalls(trace), expected);
        // Every LED call, and the close, comes at least a wait after the LED call before it.
        for (qsizetype i = 3; i + 1 < trace.size(); ++i) {
            const qint64 gap = trace[i].timeMs - trace[i - 1].timeMs;
            QVERIFY2(gap >= 290, qPrintable(QStringLiteral("%1 came %2 ms after %3")
                                                .arg(CallText(trace[i]))
                                                .arg(gap)
                                                .arg(CallText(trace[i - 1]))));
        }
        QCOMPARE(Ticks(list), "0010");
        QCOMPARE(Selection(list), "1000");
    }

    // Rows selected, none ticked: the menu item is there, the library is
    // initialised and unloaded under the wait cursor, and nothing blinks.
    void noTickedRowBlinksNothing()
    {
        FakeBus::Reset();
        FakeBus::channels = {TFakeChannel{}, TFakeChannel{}};
        TMainForm form(FakeBus::Libs()); // no LED functions: calling one would crash
        MainForm = &form;
        form.RefreshDeviceList();
        QCOMPARE(form.ListView->topLevelItemCount(), 2);
        form.ListView->topLevelItem(1)->setSelected(true);
        DeviceRow::SetChecked(*form.ListView->topLevelItem(1), false);
        form.PopupMenu1Popup();
        QVERIFY(form.FlashLEDs1->isEnabled());

        QStringList seen;
        FakeBus::onCall = [&seen](const QString& call) {
            const QCursor* cursor = QApplication::overrideCursor();
            seen << call + QStringLiteral(" cursor %1").arg(cursor ? int(cursor->shape()) : -1);
        };
        form.FlashLEDs1->trigger();
        const QString wait = QString::number(int(Qt::WaitCursor));
        QCOMPARE(seen, QStringList({"busInitializeLibrary cursor " + wait, "busUnloadLibrary cursor " + wait}));
    }
};

QTEST_MAIN(TstDevicesInteractionsLeds)
#include "tst_devices_interactions_leds.moc"
