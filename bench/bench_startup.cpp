// Start-up of the wizard, to its first shown window, with eight simulated
// devices, against a minimal Qt Widgets program that shows one window; both
// measured in the same run, alternately. Goal: at most 1.5 times the minimal
// program in time and in peak memory. A third program, the minimal one with a
// line of text, shows how much of the difference is Qt setting up its fonts,
// which the empty window does only at its end.
//
// Usage: bench_startup [runs per program, default 15] [package folder, default
// a copy of demo/]. Prints per program the median and the least time to the
// first shown window and to the end of the process, the processor time and the
// peak resident memory (both from wait4), then the ratios of the medians. On a
// busy machine the processor time varies least.

#include "child_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using child_run::kEightDeviceCount;
using child_run::Least;
using child_run::Median;

namespace {

constexpr int kWarmUps = 2;
constexpr int kDevices = kEightDeviceCount;

struct TRun {
    bool ok = false;
    double shownMs = 0; // start to the first painted window
    double exitMs = 0;  // start to the end of the process
    double cpuMs = 0;   // user and system
    double peakMb = 0;
    int rows = -1; // devices listed, the wizard only
};

// Runs a child program and reads when it showed its window, and for the
// wizard how many devices it listed.
TRun RunChild(const QByteArray& program, const QByteArray& argument, const child_run::TEnvironment& environment,
              const QByteArray& errorFile)
{
    const child_run::TChild child = child_run::RunChild(
        program, argument.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{argument}, environment, errorFile);
    TRun run;
    qint64 shown = 0;
    for (const QByteArray& line : child.output.split('\n')) {
        if (line.startsWith("shown "))
            shown = line.mid(6).toLongLong();
        else if (line.startsWith("rows "))
            run.rows = line.mid(5).toInt();
    }
    run.ok = child.exitedWithZero && shown > child.startedNs;
    run.shownMs = double(shown - child.startedNs) / 1e6;
    run.exitMs = child.exitMs;
    run.cpuMs = child.cpuMs;
    run.peakMb = child.peakMb;
    if (child.exitedWithZero && !run.ok)
        std::fprintf(stderr, "%s showed no window\n", program.constData());
    return run;
}

struct TFigures {
    std::vector<double> shown, exit, cpu, peak;
    void Add(const TRun& run)
    {
        shown.push_back(run.shownMs);
        exit.push_back(run.exitMs);
        cpu.push_back(run.cpuMs);
        peak.push_back(run.peakMb);
    }
};

void PrintFigures(const char* name, const TFigures& f)
{
    std::printf("%-13s shown %6.1f / %6.1f ms | exit %6.1f / %6.1f ms | processor %6.1f / %6.1f ms | "
                "peak memory %5.1f / %5.1f MB\n",
                name, Median(f.shown), Least(f.shown), Median(f.exit), Least(f.exit), Median(f.cpu), Least(f.cpu),
                Median(f.peak), Least(f.peak));
}

void PrintRatios(const char* name, const TFigures& wizard, const TFigures& yardstick)
{
    std::printf("wizard / %-13s shown %.2f, exit %.2f, processor %.2f, peak memory %.2f\n", name,
                Median(wizard.shown) / Median(yardstick.shown), Median(wizard.exit) / Median(yardstick.exit),
                Median(wizard.cpu) / Median(yardstick.cpu), Median(wizard.peak) / Median(yardstick.peak));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int runs = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 15;

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    const QString scenario = child_run::EnterEightDeviceWorld(
        scratch.path(), arguments.size() > 2 ? arguments[2] : QString(), QStringLiteral(ZF_SOURCE_DIR "/demo"));
    if (scenario.isEmpty())
        return 1;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    const QString platform = display ? QStringLiteral("xcb") : QStringLiteral("offscreen");
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("ZELSIM_SCENARIO"), scenario);
    const child_run::TEnvironment childEnvironment(environment);

    const QByteArray binDir = QCoreApplication::applicationDirPath().toLocal8Bit();
    const QByteArray minimal = binDir + "/startup_minimal";
    const QByteArray wizard = binDir + "/startup_wizard";
    const QByteArray errorFile = scratch.filePath(QStringLiteral("stderr.txt")).toLocal8Bit();

    std::printf("Start-up to the first shown window: %d runs each after %d warm-ups, alternately; platform %s; "
                "package folder %s; %d simulated devices\n",
                runs, kWarmUps, qPrintable(platform), qPrintable(QDir::currentPath()), kDevices);
    TFigures minimalFigures, textFigures, wizardFigures;
    for (int i = 0; i < kWarmUps + runs; ++i) {
        const TRun empty = RunChild(minimal, QByteArray(), childEnvironment, errorFile);
        const TRun text = RunChild(minimal, "text", childEnvironment, errorFile);
        const TRun real = RunChild(wizard, QByteArray(), childEnvironment, errorFile);
        if (!empty.ok || !text.ok || !real.ok)
            return 1;
        // Fewer devices make a cheaper start: such figures would flatter the wizard.
        if (real.rows != kDevices) {
            std::fprintf(stderr,
                         "FAILED: the wizard listed %d devices instead of %d; check the scenario and the "
                         "simulated libraries. No figures printed.\n",
                         real.rows, kDevices);
            return 1;
        }
        if (i < kWarmUps)
            continue;
        minimalFigures.Add(empty);
        textFigures.Add(text);
        wizardFigures.Add(real);
    }
    std::printf("The wizard listed %d devices each run. Figures: median / least.\n", kDevices);
    PrintFigures("minimal", minimalFigures);
    PrintFigures("minimal+text", textFigures);
    PrintFigures("wizard", wizardFigures);
    std::printf("Ratios of the medians (goal against the minimal program: at most 1.50 in time and memory):\n");
    PrintRatios("minimal", wizardFigures, minimalFigures);
    PrintRatios("minimal+text", wizardFigures, textFigures);
    return 0;
}
