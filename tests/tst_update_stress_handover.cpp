// The progress hand-over under stress: update runs through many simulated
// devices (a worker created and freed for each) while the worker and several
// threads of the library's own print whole lines, each with a mark of its own.
// Every line printed while a programming call runs is in the log exactly once,
// no line printed while no worker exists is, no line is shown twice or out of
// its thread's order, and each run goes on or stops exactly as the simulator's
// results say.

#include "tests/support/update_run_world.h"
#include "update/log_relay.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <climits>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace {

using run_world::Card;
using run_world::TWorld;

constexpr int kForeignThreads = 4;

// Phases that decide whether a print must be shown. Each counter is odd while
// its phase lasts; a print that sees the same odd (or even) value before and
// after lay wholly inside (or outside) that phase.
std::atomic<int> g_programming{0}; // a programming call runs on a worker
std::atomic<int> g_guiCall{0};     // the GUI thread is in any other library call: no worker exists
std::atomic<int> g_run{0};         // an update run is under way

enum class TExpect { Shown, Hidden, Either };

struct TPhases {
    int programming = 0;
    int guiCall = 0;
    int run = 0;
};

TPhases Now()
{
    return {g_programming.load(), g_guiCall.load(), g_run.load()};
}

TExpect Classify(const TPhases& before, const TPhases& after)
{
    if (before.programming == after.programming && before.programming % 2 == 1)
        return TExpect::Shown;
    if ((before.guiCall == after.guiCall && before.guiCall % 2 == 1) ||
        (before.run == after.run && before.run % 2 == 0))
        return TExpect::Hidden;
    return TExpect::Either;
}

struct TPrinted {
    QString line;
    TExpect expect = TExpect::Either;
    int source = 0; // 0: the simulator, through the worker or the GUI thread; k: foreign thread k
    int order = 0;  // position among its source's lines
};

std::mutex g_printedMutex;
std::map<QString, TPrinted> g_printed; // by mark
std::atomic<int> g_simLines{0};

// Prints one marked line through the relay and notes what must become of it.
void PrintMarked(int source, int order, const QString& mark, const QByteArray& text)
{
    const QByteArray line = mark.toLatin1() + ' ' + text;
    const TPhases before = Now();
    PrintfCallback(QByteArray(line + '\n').constData());
    const TPhases after = Now();
    std::lock_guard lock(g_printedMutex);
    g_printed[mark] = TPrinted{QString::fromLatin1(line), Classify(before, after), source, order};
}

// The simulator prints in pieces; the stand-in library joins them into whole
// lines (its CR LF ends dropped) and prints each with a mark.
std::atomic<PrintfCallbackFn> g_relay{nullptr};

// Each thread's unfinished line. The buffers belong to this list, not to a
// thread_local object: MinGW's runtime can free a thread_local's storage before
// its destructor runs at the thread's end, which corrupts the heap.
std::mutex g_openMutex;
std::list<QByteArray> g_openLines;

QByteArray& OpenLine()
{
    thread_local QByteArray* open = nullptr;
    if (open == nullptr) {
        std::lock_guard lock(g_openMutex);
        open = &g_openLines.emplace_back();
    }
    return *open;
}

void ZEL_API JoinSimulatorPieces(const char* piece)
{
    QByteArray& open = OpenLine();
    open += piece;
    qsizetype end = 0;
    while ((end = open.indexOf('\n')) >= 0) {
        QByteArray text = open.left(end);
        open.remove(0, end + 1);
        if (text.endsWith('\r'))
            text.chop(1);
        if (g_relay.load() != nullptr) {
            const int n = ++g_simLines;
            PrintMarked(0, n, QStringLiteral("s:%1").arg(n), text);
        }
    }
}

// The simulator's libraries with each call marked as a phase.
TDeviceLibs g_sim;
std::mutex g_resultsMutex;
QList<QPair<int32_t, int32_t>> g_results; // (card, value) of each programming call, in order

template <typename Call> auto InGuiCall(Call call)
{
    ++g_guiCall;
    const auto result = call();
    ++g_guiCall;
    return result;
}

int32_t ZEL_API RegisterZentu(PrintfCallbackFn callback)
{
    g_relay = callback;
    return InGuiCall([] { return g_sim.register_printf_callback_zentu(&JoinSimulatorPieces); });
}

int32_t ZEL_API RegisterVaxo(PrintfCallbackFn callback)
{
    g_relay = callback;
    return InGuiCall([] { return g_sim.register_printf_callback(&JoinSimulatorPieces); });
}

int32_t ZEL_API GetEanZentu(const char* tag, int32_t card, int32_t* id1, int32_t* id2)
{
    return InGuiCall([&] { return g_sim.GetEanZentu(tag, card, id1, id2); });
}

int32_t ZEL_API MatchIniZentu(const char* path, int32_t id1, int32_t id2)
{
    return InGuiCall([&] { return g_sim.matchIniZentu(path, id1, id2); });
}

int32_t ZEL_API SetFilenameZentu(const char* name)
{
    return InGuiCall([&] { return g_sim.SetFilenameZentu(name); });
}

int32_t ZEL_API RestartZentu(const char* tag, int32_t card)
{
    return InGuiCall([&] { return g_sim.cleanup_and_reset_zentu(tag, card); });
}

int32_t ZEL_API DoProgramZentu(const char* tag, int32_t card)
{
    ++g_programming;
    const int32_t value = g_sim.DoProgramZentu(tag, card);
    ++g_programming;
    std::lock_guard lock(g_resultsMutex);
    g_results.append({card, value});
    return value;
}

TDeviceLibs MarkedLibs()
{
    g_sim = SimFixture::Libs();
    TDeviceLibs libs = g_sim;
    libs.register_printf_callback = &RegisterVaxo;
    libs.register_printf_callback_zentu = &RegisterZentu;
    libs.GetEanZentu = &GetEanZentu;
    libs.matchIniZentu = &MatchIniZentu;
    libs.SetFilenameZentu = &SetFilenameZentu;
    libs.cleanup_and_reset_zentu = &RestartZentu;
    libs.DoProgramZentu = &DoProgramZentu;
    return libs;
}

// Threads of the library's own, printing marked lines until stopped.
class TForeignPrinters {
public:
    TForeignPrinters()
    {
        for (int k = 1; k <= kForeignThreads; ++k)
            m_threads.emplace_back([this, k] { Print(k); });
    }
    ~TForeignPrinters() { Stop(); }
    TForeignPrinters(const TForeignPrinters&) = delete;
    TForeignPrinters& operator=(const TForeignPrinters&) = delete;

    void Stop()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
    }

private:
    void Print(int k)
    {
        QRandomGenerator random(quint32(1300 + k));
        for (int n = 1; !m_stop; ++n) {
            PrintMarked(k, n, QStringLiteral("f%1:%2").arg(k).arg(n), "foreign line");
            std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(300)));
        }
    }

    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

class TstUpdateStressHandover : public QObject {
    Q_OBJECT
    TWorld m_world;

private slots:
    void cleanup() { m_world.Stop(); }

    void everyLineOnceWhileManyDevicesAreProgrammed()
    {
        // The results of the devices of each run, in list order. A run stops
        // programming at its first failure.
        const QList<QList<int32_t>> runs = {
            {0, 0, 0, 0, 0, 0}, {0, 0, 0, 7, 0, 0},    {0, 0, -1, 0},      {0, 0, 0, 0, 0, INT_MIN}, {1, 0, 0},
            {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, INT_MAX}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 2},
        };
        const TDeviceLibs libs = MarkedLibs();
        TForeignPrinters printers;
        QStringList log;
        int devices = 0;
        int programmed = 0;
        for (const QList<int32_t>& results : runs) {
            QString scenario;
            for (int card = 0; card < results.size(); ++card)
                scenario += Card(QStringLiteral("zmely_usb"), card, QStringLiteral("11 22"),
                                 QStringLiteral("program_result = %1").arg(results[card]), 30);
            QString error;
            QVERIFY2(m_world.Start(scenario, {QStringLiteral(".:11:22")}, error, &libs), qPrintable(error));
            QList<int> rows;
            for (int row = 0; row < results.size(); ++row)
                rows << row;
            m_world.TickAndGoToUpdatePage(rows);
            {
                std::lock_guard lock(g_resultsMutex);
                g_results.clear();
            }

            ++g_run;
            m_world.form->ProgramBtnClick();
            ++g_run;

            QList<QPair<int32_t, int32_t>> expected;
            for (int card = 0; card < results.size(); ++card) {
                expected.append({card, results[card]});
                if (results[card] != 0)
                    break;
            }
            {
                std::lock_guard lock(g_resultsMutex);
                QCOMPARE(g_results, expected);
            }
            const bool success = std::all_of(results.cbegin(), results.cend(), [](int32_t v) { return v == 0; });
            QCOMPARE(m_world.form->StatusText->text(),
                     success ? QStringLiteral("Success!") : QStringLiteral("Failure!"));
            log += m_world.LogLines();
            devices += int(results.size());
            programmed += int(expected.size());
            m_world.Stop();
        }
        printers.Stop();

        std::lock_guard lock(g_printedMutex);
        std::map<QString, int> seen;
        std::map<int, int> lastOrder;
        for (const QString& line : log) {
            // The check's line after each run is the window's own.
            if (line.contains(
                    QRegularExpression(QStringLiteral("^Device \\d+ (now runs|still reports|has not come back)"))))
                continue;
            const QString mark = line.section(QLatin1Char(' '), 0, 0);
            const auto printed = g_printed.find(mark);
            QVERIFY2(printed != g_printed.end() && printed->second.line == line, qPrintable(line));
            QVERIFY2(++seen[mark] == 1, qPrintable(QStringLiteral("shown twice: ") + line));
            QVERIFY2(printed->second.expect != TExpect::Hidden, qPrintable(QStringLiteral("shown: ") + line));
            QVERIFY2(printed->second.order > lastOrder[printed->second.source],
                     qPrintable(QStringLiteral("out of order: ") + line));
            lastOrder[printed->second.source] = printed->second.order;
        }
        int shown = 0;
        int hidden = 0;
        for (const auto& [mark, printed] : g_printed) {
            if (printed.expect == TExpect::Shown) {
                QVERIFY2(seen.count(mark) == 1, qPrintable(QStringLiteral("lost: ") + printed.line));
                ++shown;
            } else if (printed.expect == TExpect::Hidden) {
                ++hidden;
            }
        }
        QVERIFY(shown > 0 && hidden > 0);
        qInfo("%d runs, %d devices (%d programmed), %d foreign threads and the worker: %d lines printed, "
              "%d while a programming call ran (all shown), %d while no worker existed (none shown), "
              "%d in log in all",
              int(runs.size()), devices, programmed, kForeignThreads, int(g_printed.size()), shown, hidden,
              int(log.size()));
    }
};

} // namespace

QTEST_MAIN(TstUpdateStressHandover)
#include "tst_update_stress_handover.moc"
