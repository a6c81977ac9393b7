// The programming worker and ProgramNonblocking: the library's value comes back
// unchanged, only the done signal ends the wait, the window stays live, each
// family passes its own arguments, and a worker that cannot finish normally
// still lets the wait end.

#include "app/main_form.h"
#include "update/log_relay.h"
#include "update/program_thread.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <climits>
#if !defined(Q_OS_WIN)
#include <csignal>

#include <pthread.h>
#endif
#include <condition_variable>
#include <mutex>

namespace {

// A stand-in for the two flashing libraries' programming calls.
struct TFakeFlash {
    std::mutex mutex;
    std::condition_variable changed;
    int32_t result = 0;
    int calls = 0;
    QByteArray tag;
    int32_t card = 0;
    bool hasTag = false;
    bool block = false; // the call waits until the test releases it
    bool entered = false;
    QList<int> shownAfterPrint; // lines in the log right after each print returned
    PrintfCallbackFn print = nullptr;
    std::atomic<int> logLines{0};   // kept by the GUI thread
    QStringList blockedStopSignals; // on the thread of the call
};
TFakeFlash* g_flash = nullptr;

// A stack size for which POSIX threads refuse to create a thread.
constexpr uint kRefusedStackSize = 1;

int32_t FakeProgram(bool hasTag, const char* tag, int32_t card)
{
    TFakeFlash& f = *g_flash;
    PrintfCallbackFn print = nullptr;
    {
        std::unique_lock lock(f.mutex);
        ++f.calls;
        f.hasTag = hasTag;
        f.tag = tag != nullptr ? QByteArray(tag) : QByteArray();
        f.card = card;
        f.entered = true;
#if !defined(Q_OS_WIN)
        sigset_t blocked;
        sigemptyset(&blocked);
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        f.blockedStopSignals.clear();
        for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
            if (sigismember(&blocked, signal) == 1)
                f.blockedStopSignals << QString::fromLatin1(name);
        }
#endif
        f.changed.notify_all();
        f.changed.wait(lock, [&f] { return !f.block; });
        print = f.print;
    }
    if (print != nullptr) {
        for (int i = 0; i < 3; ++i) {
            print(QByteArray("step " + QByteArray::number(i) + "\n").constData());
            std::lock_guard lock(f.mutex);
            f.shownAfterPrint.append(f.logLines.load());
        }
    }
    std::lock_guard lock(f.mutex);
    return f.result;
}

int32_t ZEL_API FakeDoProgram(int32_t card)
{
    return FakeProgram(false, nullptr, card);
}

int32_t ZEL_API FakeDoProgramZentu(const char* tag, int32_t card)
{
    return FakeProgram(true, tag, card);
}

int32_t ZEL_API FakeRegister(PrintfCallbackFn callback)
{
    std::lock_guard lock(g_flash->mutex);
    g_flash->print = callback;
    return 0;
}

TDeviceLibs FakeLibs()
{
    TDeviceLibs libs;
    libs.DoProgram = &FakeDoProgram;
    libs.DoProgramZentu = &FakeDoProgramZentu;
    libs.register_printf_callback = &FakeRegister;
    libs.register_printf_callback_zentu = &FakeRegister;
    return libs;
}

class TThrowingThread : public TProgramThread {
public:
    using TProgramThread::TProgramThread;

protected:
    void ProgramBlocking() override { throw std::runtime_error("programming failed"); }
};

class TstUpdateProgramThread : public QObject {
    Q_OBJECT
    std::unique_ptr<TFakeFlash> m_flash;
    std::unique_ptr<TMainForm> m_form;

    std::unique_ptr<TProgramThread> MakeWorker(bool zentu, int32_t card)
    {
        if (zentu)
            return std::make_unique<TZentuThread>(QByteArrayLiteral("zmelyr"), card, m_form->Libs());
        return std::make_unique<TVaxoThread>(QByteArray(), card, m_form->Libs());
    }

    // Runs a worker as the update run does around ProgramNonblocking.
    int32_t Run(TProgramThread& worker)
    {
        CurrentProgramThread = &worker;
        const int32_t result = m_form->ProgramNonblocking(&worker);
        CurrentProgramThread = nullptr;
        return result;
    }

private slots:
    void init()
    {
        m_flash = std::make_unique<TFakeFlash>();
        g_flash = m_flash.get();
        m_form = std::make_unique<TMainForm>(FakeLibs());
        MainForm = m_form.get();
        LineOpen = false;
        connect(m_form->Memo1->document(), &QTextDocument::blockCountChanged, this,
                [this](int blocks) { m_flash->logLines = blocks - 1; });
    }

    void cleanup()
    {
        m_form.reset();
        g_flash = nullptr;
        m_flash.reset();
    }

    void returnsTheLibraryValue_data()
    {
        QTest::addColumn<bool>("zentu");
        QTest::addColumn<int>("value");
        for (const int value : {0, -1, 1, 7, INT_MIN, INT_MAX}) {
            QTest::addRow("older family %d", value) << false << value;
            QTest::addRow("newer family %d", value) << true << value;
        }
    }

    void returnsTheLibraryValue()
    {
        QFETCH(bool, zentu);
        QFETCH(int, value);
        m_flash->result = value;
        m_form->BackBtn->setEnabled(true);
        m_form->ProgramBtn->setEnabled(true);
        std::unique_ptr<TProgramThread> worker = MakeWorker(zentu, 42);
        QCOMPARE(Run(*worker), value);
        QCOMPARE(worker->Status, value);
        QVERIFY(!m_form->BackBtn->isEnabled());
        QVERIFY(!m_form->ProgramBtn->isEnabled());
        QCOMPARE(m_flash->calls, 1);
        QCOMPARE(m_flash->card, 42);
        QCOMPARE(m_flash->hasTag, zentu);
        QCOMPARE(m_flash->tag, zentu ? QByteArrayLiteral("zmelyr") : QByteArray());
    }

    // The GUI thread keeps serving events while the call blocks, and only the
    // end of the call (not the worker's ready signal) ends the wait.
    void waitsForTheCallWhileTheWindowStaysLive()
    {
        m_flash->block = true;
        m_flash->result = 5;
        std::unique_ptr<TProgramThread> worker = MakeWorker(true, 3);
        bool returned = false;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [&] {
            QVERIFY(!returned);
            std::lock_guard lock(m_flash->mutex);
            if (m_flash->entered && m_flash->block && ++ticks == 5) {
                m_flash->block = false;
                m_flash->changed.notify_all();
            }
        });
        timer.start();
        const int32_t result = Run(*worker);
        returned = true;
        timer.stop();
        QCOMPARE(result, 5);
        QCOMPARE(ticks, 5);
    }

    // Every progress text is in the log before the library goes on.
    void eachTextIsShownBeforeTheCallContinues()
    {
        FakeRegister(&PrintfCallback);
        std::unique_ptr<TProgramThread> worker = MakeWorker(false, 1);
        QCOMPARE(Run(*worker), 0);
        QCOMPARE(m_flash->shownAfterPrint, (QList<int>{1, 2, 3}));
        QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("step 0\nstep 1\nstep 2\n"));
    }

    // Ctrl+C, SIGTERM and SIGHUP never reach the thread of the programming
    // call, where they would cut the library's own sleeps and reads short:
    // the GUI thread gets them, and lets the call finish.
    void stopSignalsStayOffTheWorker()
    {
#if defined(Q_OS_WIN)
        QSKIP("POSIX signals");
#endif
        std::unique_ptr<TProgramThread> worker = MakeWorker(true, 1);
        QCOMPARE(Run(*worker), 0);
        QCOMPARE(m_flash->blockedStopSignals, QStringList({"SIGINT", "SIGTERM", "SIGHUP"}));
    }

    void errorInTheWorkerGivesFailure()
    {
        TThrowingThread worker(QByteArrayLiteral("zmely"), 1, m_form->Libs());
        QCOMPARE(Run(worker), -1);
    }

    void missingEventStartsNothing()
    {
        std::unique_ptr<TProgramThread> worker = MakeWorker(true, 1);
        worker->DoneEvent.reset();
        QCOMPARE(Run(*worker), -1);
        QVERIFY(!worker->isRunning());
        QVERIFY(!worker->isFinished());
        QCOMPARE(m_flash->calls, 0);
        QVERIFY(!m_form->BackBtn->isEnabled());
        QVERIFY(!m_form->ProgramBtn->isEnabled());
    }

    // A thread that the system refuses: Linux reports it as neither running
    // nor finished, Windows as finished. Either way the run gets a failure at
    // once and the library is not called.
    void refusedThreadGivesFailure()
    {
#if defined(Q_OS_WIN)
        QSKIP("Wine creates a thread with any stack size; a refused CreateThread is not forced here yet");
#endif
        std::unique_ptr<TProgramThread> worker = MakeWorker(true, 1);
        worker->setStackSize(kRefusedStackSize);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^QThread::start")));
        QCOMPARE(Run(*worker), -1);
        QVERIFY(!worker->isRunning());
        QCOMPARE(m_flash->calls, 0);
    }

    // Freeing a worker whose call is still printing waits for the call and
    // shows its texts meanwhile, instead of waiting for ever on each other.
    void freeingAPrintingWorkerServesItsTexts()
    {
        FakeRegister(&PrintfCallback);
        m_flash->block = true;
        std::unique_ptr<TProgramThread> worker = MakeWorker(true, 1);
        CurrentProgramThread = worker.get();
        worker->start();
        QCOMPARE(worker->DoneEvent->Wait(platform::TAutoEvent::Infinite), platform::WaitResult::Signalled);
        worker->StartEvent->Signal();
        {
            std::unique_lock lock(m_flash->mutex);
            m_flash->changed.wait(lock, [this] { return m_flash->entered; });
            m_flash->block = false;
            m_flash->changed.notify_all();
        }
        worker.reset();
        CurrentProgramThread = nullptr;
        QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("step 0\nstep 1\nstep 2\n"));
    }

    // A worker freed while it still waits for its go signal ends without programming.
    void freeingAReadyWorkerDoesNotProgram()
    {
        std::unique_ptr<TProgramThread> worker = MakeWorker(true, 1);
        worker->start();
        QCOMPARE(worker->DoneEvent->Wait(platform::TAutoEvent::Infinite), platform::WaitResult::Signalled);
        worker.reset();
        QCOMPARE(m_flash->calls, 0);
    }
};

} // namespace

QTEST_MAIN(TstUpdateProgramThread)
#include "tst_update_program_thread.moc"
