// The auto-reset event the worker handshake rests on: a signal lets exactly one
// wait through, a time limit ends a wait, and Interrupt() ends a wait without
// consuming or faking the signal.

#include "platform/auto_event.h"

#include <QtTest>

#include <thread>

using namespace std::chrono_literals;
using platform::TAutoEvent;
using platform::WaitResult;

namespace {

class TstUpdateAutoEvent : public QObject {
    Q_OBJECT
private slots:
    void signalIsConsumedByOneWait()
    {
        TAutoEvent event;
        QVERIFY(event.IsValid());
        QCOMPARE(event.Wait(0ms), WaitResult::TimedOut);
        QVERIFY(event.Signal());
        QVERIFY(event.Signal()); // a second signal before the wait adds nothing
        QCOMPARE(event.Wait(0ms), WaitResult::Signalled);
        QCOMPARE(event.Wait(1ms), WaitResult::TimedOut);
    }

    void interruptIsNotASignal()
    {
        TAutoEvent event;
        event.Interrupt(); // before the wait: ends the next one
        QCOMPARE(event.Wait(TAutoEvent::Infinite), WaitResult::Interrupted);
        QCOMPARE(event.Wait(0ms), WaitResult::TimedOut);
    }

    void signalWinsOverInterrupt()
    {
        TAutoEvent event;
        event.Interrupt();
        event.Signal();
        QCOMPARE(event.Wait(0ms), WaitResult::Signalled);
        QCOMPARE(event.Wait(0ms), WaitResult::Interrupted);
        QCOMPARE(event.Wait(0ms), WaitResult::TimedOut);
    }

    void wakesAWaiterOnAnotherThread_data()
    {
        QTest::addColumn<bool>("interrupt");
        QTest::newRow("signal") << false;
        QTest::newRow("interrupt") << true;
    }

    void wakesAWaiterOnAnotherThread()
    {
        QFETCH(bool, interrupt);
        TAutoEvent event;
        TAutoEvent waiting;
        WaitResult result = WaitResult::Failed;
        std::thread waiter([&] {
            waiting.Signal();
            result = event.Wait(TAutoEvent::Infinite);
        });
        QCOMPARE(waiting.Wait(TAutoEvent::Infinite), WaitResult::Signalled);
        if (interrupt)
            event.Interrupt();
        else
            event.Signal();
        waiter.join();
        QCOMPARE(result, interrupt ? WaitResult::Interrupted : WaitResult::Signalled);
    }
};

} // namespace

QTEST_GUILESS_MAIN(TstUpdateAutoEvent)
#include "tst_update_auto_event.moc"
