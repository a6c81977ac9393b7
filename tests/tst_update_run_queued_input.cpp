// Input that queues up while the run keeps the GUI thread busy (the sleep
// inhibitor's wait, a package lookup, a restart, the tones) comes out at the
// run's next look at the events. None of it may change the page or the
// result: the run ends on the Update Firmware page with its own result, and
// a run that programmed nothing leaves Back and Start Upgrade as it found them.

#include "tests/support/update_run_world.h"

#ifdef Q_OS_LINUX
#include "tests/support/mute_bus.h"
#endif

#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

#include <functional>

using run_world::Card;

namespace {

// The step of the run at which the input is queued, reached through the
// library table and the tone recorder.
std::function<void()> g_atLookup;
std::function<void()> g_atRestart;
TDeviceLibs g_libs;

int32_t ZEL_API LookupThenQueue(const char* tag, int32_t card, int32_t* id1, int32_t* id2)
{
    if (g_atLookup)
        std::exchange(g_atLookup, nullptr)();
    return g_libs.GetEanZentu(tag, card, id1, id2);
}

int32_t ZEL_API RestartThenQueue(const char* tag, int32_t card)
{
    if (g_atRestart)
        std::exchange(g_atRestart, nullptr)();
    return g_libs.cleanup_and_reset_zentu(tag, card);
}

// A click as the window system delivers it: to the window, which hands it to
// the control under the pointer. Posted, so it waits for the next look at the events.
void QueueClick(QWidget& target)
{
    QWindow* window = target.window()->windowHandle();
    const QPointF local = target.mapTo(target.window(), target.rect().center());
    const QPointF global = target.window()->mapToGlobal(local);
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, local, local, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

} // namespace

class TstUpdateRunQueuedInput : public QObject {
    Q_OBJECT
    run_world::TWorld m_world;

    TMainForm& Form() { return *m_world.form; }

private slots:
    void cleanup()
    {
        g_atLookup = nullptr;
        g_atRestart = nullptr;
        m_world.Stop();
    }

    void inputQueuedDuringTheRun_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("input");
        for (const char* step : {"inhibitor", "package lookup", "restart", "tones"}) {
            for (const char* input : {"Back", "Start Upgrade", "tick"})
                QTest::addRow("%s, %s", step, input) << QString::fromLatin1(step) << QString::fromLatin1(input);
        }
    }

    // The one ticked device finds no package: no device reaches its
    // programming call, the run ends in "Failure!".
    void inputQueuedDuringTheRun()
    {
        QFETCH(QString, step);
        QFETCH(QString, input);

        g_libs = SimFixture::Libs();
        TDeviceLibs libs = g_libs;
        libs.GetEanZentu = &LookupThenQueue;
        libs.cleanup_and_reset_zentu = &RestartThenQueue;
        QString error;
        QVERIFY2(
            m_world.Start(Card("zmely_usb", 0, "11 99") + Card("zmely_usb", 1, "11 99"), {".:11:22"}, error, &libs),
            qPrintable(error));
        m_world.TickAndGoToUpdatePage({0});
        QVERIFY(Form().BackBtn->isEnabled());
        QVERIFY(Form().ProgramBtn->isEnabled());

        bool queuedInRun = false;
        const std::function<void()> queue = [&] {
            queuedInRun = TMainFormTestAccess::RunActive(Form());
            if (input == QLatin1String("Back")) {
                QueueClick(*Form().BackBtn);
            } else if (input == QLatin1String("Start Upgrade")) {
                QueueClick(*Form().ProgramBtn);
            } else {
                // Ctrl+A ticks every row in the whole window.
                QMetaObject::invokeMethod(
                    &Form(), [this] { QTest::keyClick(&Form(), Qt::Key_A, Qt::ControlModifier); },
                    Qt::QueuedConnection);
            }
        };
        QStringList tones;
        platform::SetBeepRecorder([&](uint32_t hz, uint32_t ms) {
            // The result's tone (a device without a package gives a short one before it).
            if (step == QLatin1String("tones") && ms == 400)
                queue();
            tones << QStringLiteral("%1/%2").arg(hz).arg(ms);
        });
        if (step == QLatin1String("package lookup"))
            g_atLookup = queue;
        if (step == QLatin1String("restart"))
            g_atRestart = queue;

#ifdef Q_OS_LINUX
        // A system bus that never answers: the inhibitor waits out its deadline
        // with the window live, the user's input held back.
        TMuteBus mute;
        const QByteArray savedBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (step == QLatin1String("inhibitor")) {
            QVERIFY2(mute.Start(error), qPrintable(error));
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", mute.Address());
            QTimer::singleShot(200, &Form(), queue);
        }
        Form().ProgramBtnClick();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", savedBus);
#else
        // The inhibitor does not wait here: the input queues up as the run
        // starts, and comes out at its first look at the events.
        if (step == QLatin1String("inhibitor")) {
            queue();
            queuedInRun = true;
        }
        Form().ProgramBtnClick();
#endif
        QTest::qWait(200); // whatever is still queued comes out after the run

        QVERIFY2(queuedInRun, "the input was not queued during the run");
        // A tick that comes in time is the run's: each device without a package gives its short tone.
        QVERIFY(!tones.isEmpty());
        QCOMPARE(tones.last(), QStringLiteral("262/400"));
        QCOMPARE(Form().PageControl->currentWidget(), Form().UpdateSheet);
        QCOMPARE(Form().StatusText->text(), QStringLiteral("Failure!"));
        QVERIFY(Form().BackBtn->isEnabled());
        QVERIFY(Form().ProgramBtn->isEnabled());
        // The focus is on no button that the run switched off.
        QVERIFY(QApplication::focusWidget() == nullptr || QApplication::focusWidget()->isEnabled());
    }
};

QTEST_MAIN(TstUpdateRunQueuedInput)
#include "tst_update_run_queued_input.moc"
