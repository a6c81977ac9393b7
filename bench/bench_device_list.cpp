// How long a rebuild of the device list takes: 64 cards of four channels, every
// card with a fitting package in a sub-folder of the working directory.
//
// The simulated libraries spend nearly all of a rebuild in their own calls, so
// the program's own work (decoding, the package lookup and version read, the
// rows) is measured on the tests' fake table, which answers at once; the
// simulator-backed figure, what a user would see, is printed beside it. The
// processor time of a rebuild varies least on a busy machine. Also
// counted per rebuild, since they can regress where time hides it: the library
// calls made, and how often rows are inserted into the list (once, in one go).
// Usage: bench_device_list [runs]   (default 25)

#include "app/main_form.h"
#include "bench/figures.h"
#include "devlibs/loader.h"
#include "platform/dynamic_library.h"
#include "platform/working_dir.h"
#include "tests/support/fake_bus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kCards = 64;
constexpr int kChannelsPerCard = 4;
constexpr int32_t kFirstIdentity = 100;

QByteArray Scenario()
{
    QByteArray text;
    for (int card = 0; card < kCards; ++card) {
        text += QStringLiteral("[card]\nchannels = %1\nname = Quorin USB/4 bench %2\ndriver = zmely_usb\n"
                               "hardware_type = 48\ncard_number = %2\nserial = %3\nfirmware = 3.5.%2\n"
                               "identity = %4 %5\n\n")
                    .arg(kChannelsPerCard)
                    .arg(card)
                    .arg(500000 + card)
                    .arg(11)
                    .arg(kFirstIdentity + card)
                    .toLatin1();
    }
    return text;
}

// The same cards on the fake bus: channel data as plain values.
QList<TFakeChannel> FakeChannels()
{
    QList<TFakeChannel> channels;
    for (int card = 0; card < kCards; ++card) {
        for (int channel = 0; channel < kChannelsPerCard; ++channel) {
            TFakeChannel c;
            c.channelOnCard = channel;
            c.hardwareType = 48;
            c.productNumber = QByteArray(8, '\0');
            c.deviceName = "Quorin USB/4 bench " + QByteArray::number(card);
            c.cardNumber = card;
            c.serialNumber = 500000 + card;
            const uint16_t words[4] = {uint16_t(card), 0, 5, 3}; // 3.5.card
            c.firmwareRevision = QByteArray(reinterpret_cast<const char*>(words), sizeof words);
            channels.append(c);
        }
    }
    return channels;
}

QByteArray PackageDescription()
{
    QStringList identities;
    for (int card = 0; card < kCards; ++card)
        identities.append(QStringLiteral("11:%1").arg(kFirstIdentity + card));
    return "[default]\nMajorVersion=3\nMinorVersion=12\nBuildNumber=415\n[sim]\nIdentities=" +
           identities.join(QStringLiteral(", ")).toLatin1() + "\nImage=zentu_bench.bin\n";
}

// The newer family's lookup calls, answered at once: every card fits the
// package in "mzentu" and nowhere else.
int g_flashCalls = 0;

int32_t ZEL_API InstantGetEanZentu(const char*, int32_t card, int32_t* id1, int32_t* id2)
{
    ++g_flashCalls;
    *id1 = 11;
    *id2 = kFirstIdentity + card;
    return 0;
}

int32_t ZEL_API InstantMatchIniZentu(const char* path, int32_t, int32_t)
{
    ++g_flashCalls;
    return QByteArray::fromRawData(path, qsizetype(std::strlen(path))).startsWith("mzentu") ? 0 : 1;
}

TDeviceLibs InstantLibs()
{
    TDeviceLibs libs = FakeBus::Libs();
    libs.GetEanZentu = &InstantGetEanZentu;
    libs.matchIniZentu = &InstantMatchIniZentu;
    return libs;
}

struct TFigures {
    std::vector<double> rebuildMs;
    std::vector<double> processorMs; // varies least on a busy machine
    int rows = 0;
    int minCalls = 1 << 30;
    int maxCalls = 0;
    int minInserts = 1 << 30;
    int maxInserts = 0;
};

// Rebuilds the list of a window on libs runs times. clearCalls forgets the
// calls counted so far; countCalls tells how many were made since.
TFigures Measure(const TDeviceLibs& libs, int runs, const std::function<void()>& clearCalls,
                 const std::function<int()>& countCalls)
{
    TMainForm form(libs);
    MainForm = &form;
    form.show(); // the first rebuild runs here
    form.PageControl->setCurrentWidget(form.SelectDevicesSheet);
    QCoreApplication::processEvents();
    int inserts = 0;
    QObject::connect(form.ListView->model(), &QAbstractItemModel::rowsInserted, [&inserts] { ++inserts; });

    TFigures figures;
    for (int run = 0; run < runs; ++run) {
        clearCalls();
        inserts = 0;
        QElapsedTimer timer;
        const std::clock_t processorStart = std::clock();
        timer.start();
        form.RefreshDeviceList();
        figures.rebuildMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        figures.processorMs.push_back(double(std::clock() - processorStart) * 1000.0 / CLOCKS_PER_SEC);
        const int calls = countCalls();
        figures.minCalls = std::min(figures.minCalls, calls);
        figures.maxCalls = std::max(figures.maxCalls, calls);
        figures.minInserts = std::min(figures.minInserts, inserts);
        figures.maxInserts = std::max(figures.maxInserts, inserts);
        // The repaint that follows is Qt's, not the rebuild's: kept out of the time.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    figures.rows = form.ListView->topLevelItemCount();
    form.close();
    MainForm = nullptr;
    return figures;
}

QString Range(int low, int high)
{
    return low == high ? QString::number(low) : QStringLiteral("%1 to %2").arg(low).arg(high);
}

void Print(const char* name, const TFigures& f)
{
    const double median = Median(f.rebuildMs);
    std::printf("  %-23s median %7.2f ms (min %.2f, max %.2f), %6.1f us per row; processor median %7.2f ms\n", name,
                median, *std::min_element(f.rebuildMs.begin(), f.rebuildMs.end()),
                *std::max_element(f.rebuildMs.begin(), f.rebuildMs.end()), f.rows ? median * 1000.0 / f.rows : 0.0,
                Median(f.processorMs));
    std::printf("  %-23s %d rows, %s library calls, %s row insertions per rebuild\n", "", f.rows,
                qPrintable(Range(f.minCalls, f.maxCalls)), qPrintable(Range(f.minInserts, f.maxInserts)));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? QByteArray(argv[1]).toInt() : 25);

    TLoadResult load = LoadDeviceLibraries(QCoreApplication::applicationDirPath());
    if (!load.ok) {
        std::fprintf(stderr, "Cannot load the simulated libraries: %s\n", qPrintable(load.message));
        return 1;
    }
    using ResetFn = int32_t (*)(const char*);
    using ClearFn = void (*)();
    using TraceFn = uint32_t (*)(char*, uint32_t);
    auto reset = reinterpret_cast<ResetFn>(platform::ResolveFunction(load.handles[0], "zelsim_reset"));
    auto clearTrace = reinterpret_cast<ClearFn>(platform::ResolveFunction(load.handles[0], "zelsim_clear_trace"));
    auto trace = reinterpret_cast<TraceFn>(platform::ResolveFunction(load.handles[0], "zelsim_trace"));
    if (!reset || !clearTrace || !trace || reset(Scenario().constData()) != 0) {
        std::fprintf(stderr, "The simulated bus library did not take the scenario\n");
        return 1;
    }

    QTemporaryDir packages;
    QDir(packages.path()).mkpath(QStringLiteral("mzentu"));
    QFile description(packages.filePath(QStringLiteral("mzentu/zentuflash.ini")));
    if (!description.open(QIODevice::WriteOnly) || description.write(PackageDescription()) < 0)
        return 1;
    description.close();
    const QString startDir = platform::CurrentDirectory();
    platform::ChangeDirectory(packages.path());

    FakeBus::channels = FakeChannels();
    const TFigures own = Measure(
        InstantLibs(), runs,
        [] {
            FakeBus::calls.clear();
            FakeBus::dataCalls.clear();
            g_flashCalls = 0;
        },
        [] { return int(FakeBus::calls.size()) + g_flashCalls; });
    const TFigures simulated = Measure(load.libs, runs, clearTrace, [trace] {
        std::vector<char> text(trace(nullptr, 0) + 1);
        trace(text.data(), uint32_t(text.size()));
        return int(std::count(text.begin(), text.end(), '\n'));
    });

    std::printf("device list rebuild: %d cards x %d channels, %d runs each\n", kCards, kChannelsPerCard, runs);
    Print("program (instant table)", own);
    Print("with the simulator", simulated);
    std::printf("  goal: under 20 ms per rebuild with the libraries; all rows inserted at once (1 insertion)\n");

    platform::ChangeDirectory(startDir);
    const bool complete = own.rows == kCards && simulated.rows == kCards;
    if (!complete)
        std::fprintf(stderr, "FAILED: %d and %d rows listed instead of %d\n", own.rows, simulated.rows, kCards);
    return complete ? 0 : 1;
}
