// A library that prints from threads of its own while a worker programs: each
// text reaches the log once and in order, such a print never ends the GUI
// thread's wait for the worker, and a worker is not freed while a print still
// holds it.

#include "app/main_form.h"
#include "update/log_relay.h"
#include "update/program_thread.h"

#include <QPlainTextEdit>
#include <QtTest>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::atomic<int32_t> g_result{0};

// The programming call: prints one line through the registered callback, as a
// library does, and returns g_result.
PrintfCallbackFn g_print = nullptr;

int32_t ZEL_API PrintAndReturn(const char*, int32_t)
{
    g_print("late\n");
    return g_result;
}

int32_t ZEL_API Register(PrintfCallbackFn callback)
{
    g_print = callback;
    return 0;
}

// Waits without processing events, so a pending hand-over stays pending.
bool WaitWithoutEvents(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A thread of the library's own that prints one text. Joined on every way out
// of a test, serving its hand-over meanwhile.
class TPrinter {
public:
    explicit TPrinter(const char* text)
        : m_thread([this, text] {
              PrintfCallback(text);
              m_done = true;
          })
    {
    }
    ~TPrinter() { Join(); }
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    void Join()
    {
        while (!m_done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Starts a printer and waits until its text is pending, without serving it.
std::unique_ptr<TPrinter> PrintPending(const char* text)
{
    auto printer = std::make_unique<TPrinter>(text);
    const QString expected = QString::fromLatin1(text);
    if (!WaitWithoutEvents([&expected] { return PendingTextCopy() == expected; }, 10s))
        qWarning("the print of %s did not arrive", text);
    return printer;
}

class TstUpdateForeignPrints : public QObject {
    Q_OBJECT
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TProgramThread> m_worker;

    QStringList Log() const
    {
        QStringList lines = m_form->Memo1->toPlainText().split(QLatin1Char('\n'));
        if (lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private slots:
    void init()
    {
        TDeviceLibs libs;
        libs.DoProgramZentu = &PrintAndReturn;
        libs.register_printf_callback_zentu = &Register;
        m_form = std::make_unique<TMainForm>(libs);
        MainForm = m_form.get();
        m_worker = std::make_unique<TZentuThread>(QByteArrayLiteral("zmely"), 1, libs);
        Register(&PrintfCallback);
        LineOpen = false;
        g_result = 0;
    }

    void cleanup()
    {
        CurrentProgramThread = nullptr;
        m_worker.reset();
        m_form.reset();
        MainForm = nullptr;
    }

    // A prints and waits for the GUI thread; B prints meanwhile. B's text must
    // not take the place of A's, which is still to be shown.
    void textsOfTwoThreadsAreShownOnceInOrder()
    {
        CurrentProgramThread = m_worker.get();
        const std::unique_ptr<TPrinter> a = PrintPending("A\n");
        const TPrinter b("B\n");
        // Give B every chance to replace A's text before the GUI thread serves.
        WaitWithoutEvents([] { return PendingTextCopy() == QLatin1String("B\n"); }, 200ms);
        QTRY_COMPARE(Log(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    }

    // A print from another thread that is waiting when the run starts the
    // worker: the wait still ends only on the done signal, with the library's value.
    void pendingPrintDoesNotEndTheWait_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("failure") << 7;
        QTest::newRow("success") << 0;
    }

    void pendingPrintDoesNotEndTheWait()
    {
        QFETCH(int, value);
        g_result = value;
        CurrentProgramThread = m_worker.get();
        const std::unique_ptr<TPrinter> early = PrintPending("early\n");
        QCOMPARE(m_form->ProgramNonblocking(m_worker.get()), value);
        QVERIFY(m_worker->wait(10000));
        QCOMPARE(Log(), (QStringList{QStringLiteral("early"), QStringLiteral("late")}));
    }

    // The run clears the worker and frees it while another thread's print,
    // made while the worker was current, still waits to be shown: the print is
    // served first, so it neither reaches a freed worker nor gets lost.
    void printHoldsTheWorkerUntilShown_data()
    {
        QTest::addColumn<bool>("clearFirst");
        QTest::newRow("cleared, then freed") << true;
        QTest::newRow("freed while current") << false;
    }

    void printHoldsTheWorkerUntilShown()
    {
        QFETCH(bool, clearFirst);
        CurrentProgramThread = m_worker.get();
        const std::unique_ptr<TPrinter> printer = PrintPending("held\n");
        if (clearFirst)
            CurrentProgramThread = nullptr;
        m_worker.reset();
        // Shown before any event loop ran again.
        QCOMPARE(Log(), QStringList{QStringLiteral("held")});
        QVERIFY(CurrentProgramThread.load() == nullptr);
        printer->Join();
        PrintfCallback("after\n");
        QCoreApplication::processEvents();
        QCOMPARE(Log(), QStringList{QStringLiteral("held")});
    }
};

} // namespace

QTEST_MAIN(TstUpdateForeignPrints)
#include "tst_update_foreign_prints.moc"
