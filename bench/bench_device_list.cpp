// How long a rebuild of the device list takes and how often the list repaints
// for it: 64 cards of four channels on the simulated libraries, every card
// with a fitting package in a sub-folder of the working directory.
// Usage: bench_device_list [runs]   (default 25)

#include "app/main_form.h"
#include "devlibs/loader.h"
#include "platform/dynamic_library.h"
#include "platform/working_dir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCards = 64;
constexpr int kChannelsPerCard = 4;

class TPaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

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
                    .arg(100 + card)
                    .toLatin1();
    }
    return text;
}

QByteArray PackageDescription()
{
    QStringList identities;
    for (int card = 0; card < kCards; ++card)
        identities.append(QStringLiteral("11:%1").arg(100 + card));
    return "[default]\nMajorVersion=3\nMinorVersion=12\nBuildNumber=415\n[sim]\nIdentities=" +
           identities.join(QStringLiteral(", ")).toLatin1() + "\nImage=zentu_bench.bin\n";
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    auto reset = reinterpret_cast<ResetFn>(platform::ResolveFunction(load.handles[0], "zelsim_reset"));
    auto clearTrace = reinterpret_cast<ClearFn>(platform::ResolveFunction(load.handles[0], "zelsim_clear_trace"));
    if (!reset || !clearTrace || reset(Scenario().constData()) != 0) {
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

    TMainForm form(load.libs);
    MainForm = &form;
    form.show(); // the first rebuild runs here
    form.PageControl->setCurrentWidget(form.SelectDevicesSheet);
    TPaintCounter counter;
    form.ListView->viewport()->installEventFilter(&counter);
    QCoreApplication::processEvents();

    const int rows = form.ListView->topLevelItemCount();
    std::vector<double> rebuildMs;
    std::vector<double> paintMs;
    int maxPaintsDuring = 0;
    int minPaints = 1 << 30;
    int maxPaints = 0;
    for (int run = 0; run < runs; ++run) {
        clearTrace();
        counter.paints = 0;
        QElapsedTimer timer;
        timer.start();
        form.RefreshDeviceList();
        rebuildMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        maxPaintsDuring = std::max(maxPaintsDuring, counter.paints);
        timer.restart();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        paintMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        minPaints = std::min(minPaints, counter.paints);
        maxPaints = std::max(maxPaints, counter.paints);
    }

    const double median = Median(rebuildMs);
    std::printf("device list rebuild: %d cards x %d channels, %d rows, %d runs\n", kCards, kChannelsPerCard, rows,
                runs);
    std::printf("  rebuild        median %.2f ms (min %.2f, max %.2f)\n", median,
                *std::min_element(rebuildMs.begin(), rebuildMs.end()),
                *std::max_element(rebuildMs.begin(), rebuildMs.end()));
    std::printf("  per row        median %.1f us\n", rows ? median * 1000.0 / rows : 0.0);
    std::printf("  repaint after  median %.2f ms\n", Median(paintMs));
    std::printf("  repaints of the list per rebuild: %d to %d (during the rebuild itself: at most %d)\n", minPaints,
                maxPaints, maxPaintsDuring);
    std::printf("  goal: under 20 ms per rebuild, one repaint per rebuild\n");

    form.ListView->viewport()->removeEventFilter(&counter);
    form.close();
    MainForm = nullptr;
    platform::ChangeDirectory(startDir);
    return rows == kCards ? 0 : 1;
}
