// "zentuflash list --json" on eight simulated devices, as a script calls it
// in a loop, against a minimal Qt Core program that prints one line; both
// measured in the same run, alternately. Goal: at most 1.5 times the minimal
// program in time and in peak memory.
//
// Usage: bench_cli_list [runs per program, default 30] [package folder,
// default a copy of demo/]. Prints per program the median and the least time
// to the end of the process, the processor time and the peak resident memory
// (both from wait4), then the ratios of the medians.

#include "child_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using child_run::Least;
using child_run::Median;

namespace {

constexpr int kWarmUps = 3;

struct TFigures {
    std::vector<double> exit, cpu, peak;
    void Add(const child_run::TChild& run)
    {
        exit.push_back(run.exitMs);
        cpu.push_back(run.cpuMs);
        peak.push_back(run.peakMb);
    }
};

void PrintFigures(const char* name, const TFigures& f)
{
    std::printf("%-22s exit %6.1f / %6.1f ms | processor %6.1f / %6.1f ms | peak memory %5.1f / %5.1f MB\n", name,
                Median(f.exit), Least(f.exit), Median(f.cpu), Least(f.cpu), Median(f.peak), Least(f.peak));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int runs = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 30;

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    const QString scenario = child_run::EnterEightDeviceWorld(
        scratch.path(), arguments.size() > 2 ? arguments[2] : QString(), QStringLiteral(ZF_SOURCE_DIR "/demo"));
    if (scenario.isEmpty())
        return 1;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZELSIM_SCENARIO"), scenario);
    environment.insert(QStringLiteral("ZENTUFLASH_INSTANCE_LOCK"),
                       QStringLiteral("zentuflash-bench-%1").arg(QCoreApplication::applicationPid()));
    // No display: the program must not need one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const child_run::TEnvironment childEnvironment(environment);

    const QByteArray binDir = QCoreApplication::applicationDirPath().toLocal8Bit();
    const QByteArray minimal = binDir + "/cli_minimal";
    const QByteArray cli = binDir + "/zentuflash";
    const QList<QByteArray> listJson = {"list", "--json"};
    const QByteArray errorFile = scratch.filePath(QStringLiteral("stderr.txt")).toLocal8Bit();

    std::printf("zentuflash list --json: %d runs each after %d warm-ups, alternately; package folder %s; "
                "%d simulated devices\n",
                runs, kWarmUps, qPrintable(QDir::currentPath()), child_run::kEightDeviceCount);
    TFigures minimalFigures, cliFigures;
    for (int i = 0; i < kWarmUps + runs; ++i) {
        const child_run::TChild yardstick = child_run::RunChild(minimal, {}, childEnvironment, errorFile);
        const child_run::TChild listed = child_run::RunChild(cli, listJson, childEnvironment, errorFile);
        if (!yardstick.exitedWithZero || !listed.exitedWithZero)
            return 1;
        // Fewer devices make a cheaper run: such figures would flatter the program.
        const qsizetype rows = QJsonDocument::fromJson(listed.output).array().size();
        if (rows != child_run::kEightDeviceCount) {
            std::fprintf(stderr, "FAILED: zentuflash listed %lld devices instead of %d. No figures printed.\n",
                         static_cast<long long>(rows), child_run::kEightDeviceCount);
            return 1;
        }
        if (i < kWarmUps)
            continue;
        minimalFigures.Add(yardstick);
        cliFigures.Add(listed);
    }
    std::printf("Figures: median / least.\n");
    PrintFigures("minimal Qt Core", minimalFigures);
    PrintFigures("zentuflash list --json", cliFigures);
    std::printf("zentuflash / minimal, ratios of the medians (goal: at most 1.50): time %.2f, processor %.2f, "
                "peak memory %.2f\n",
                Median(cliFigures.exit) / Median(minimalFigures.exit),
                Median(cliFigures.cpu) / Median(minimalFigures.cpu),
                Median(cliFigures.peak) / Median(minimalFigures.peak));
    return 0;
}
