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

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kWarmUps = 2;
constexpr int kDevices = 8; // the cards of kEightDevices

// Eight single-channel devices of both families; seven fit a package of the
// demo folder, one fits none.
const char kEightDevices[] = R"(
[card]
name = Quorin USB/2 Talvex
driver = zmely_usb
hardware_type = 48
firmware = 3.10.200
identity = 101 1

[card]
name = Quorin USB/2 Talvex
driver = zmely_usb
hardware_type = 48
firmware = 3.12.415
identity = 101 1

[card]
name = Quorin PCIe/1 Talvex
driver = zmelf_pcie
hardware_type = 76
firmware = 5.2.88
identity = 201 4

[card]
name = Quorin PCIe/1 Talvex
driver = zmelf_pcie
hardware_type = 76
firmware = 5.3.120
identity = 201 4

[card]
name = Quorin USB/1 Tarn
driver = zmell_usb
hardware_type = 54
firmware = 2.3.61
identity = 301 1 2

[card]
name = Quorin USB/1 Tarn v2
driver = ZMELL_usb2
hardware_type = 58
firmware = 4.0.9
identity = 302 1 3

[card]
name = Quorin USB/2 Talvex Rapid
driver = zmelyr_usb
hardware_type = 72
firmware = 5.1.18
identity = 103 2

[card]
name = Quorin USB/2 Talvex (prototype)
driver = zmely_usb
hardware_type = 50
firmware = 0.9.1
identity = 999 9
)";

struct TRun {
    bool ok = false;
    double shownMs = 0; // start to the first painted window
    double exitMs = 0;  // start to the end of the process
    double cpuMs = 0;   // user and system
    double peakMb = 0;
    int rows = -1; // devices listed, the wizard only
};

qint64 NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts the program with the environment given, reads what it writes and waits
// for its end. Its error output goes to errorFile, shown when the run fails.
TRun RunChild(const QByteArray& program, const QByteArray& argument, const std::vector<char*>& environment,
              const QByteArray& errorFile)
{
    TRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    const int err = open(errorFile.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    char* const arguments[] = {const_cast<char*>(program.constData()),
                               argument.isEmpty() ? nullptr : const_cast<char*>(argument.constData()), nullptr};
    const qint64 started = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        execve(program.constData(), arguments, environment.data());
        _exit(127);
    }
    close(out[1]);
    if (err >= 0)
        close(err);
    if (pid < 0) {
        close(out[0]);
        return run;
    }
    QByteArray output;
    char buffer[256];
    for (ssize_t n = 0; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            output.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    const qint64 ended = NowNs();

    qint64 shown = 0;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("shown "))
            shown = line.mid(6).toLongLong();
        else if (line.startsWith("rows "))
            run.rows = line.mid(5).toInt();
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && shown > started;
    run.shownMs = double(shown - started) / 1e6;
    run.exitMs = double(ended - started) / 1e6;
    run.cpuMs =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.peakMb = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    if (!run.ok) {
        QFile errors(QString::fromLocal8Bit(errorFile));
        const QByteArray text = errors.open(QIODevice::ReadOnly) ? errors.readAll() : QByteArray();
        std::fprintf(stderr, "%s failed (status %d):\n%s\n", program.constData(), status, text.constData());
    }
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Least(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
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

bool CopyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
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
    QString packageFolder = arguments.size() > 2 ? arguments[2] : QString();
    if (packageFolder.isEmpty()) {
        packageFolder = scratch.filePath(QStringLiteral("demo"));
        if (!CopyFolder(QStringLiteral(ZF_SOURCE_DIR "/demo"), packageFolder)) {
            std::fprintf(stderr, "Cannot copy the demo folder to %s\n", qPrintable(packageFolder));
            return 1;
        }
    }
    const QString scenario = scratch.filePath(QStringLiteral("eight-devices.txt"));
    QFile scenarioFile(scenario);
    if (!scenarioFile.open(QIODevice::WriteOnly) || scenarioFile.write(kEightDevices) < 0)
        return 1;
    scenarioFile.close();
    // Both programs start in the package folder, as the wizard is started.
    if (!QDir::setCurrent(packageFolder)) {
        std::fprintf(stderr, "Cannot enter %s\n", qPrintable(packageFolder));
        return 1;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    const QString platform = display ? QStringLiteral("xcb") : QStringLiteral("offscreen");
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("ZELSIM_SCENARIO"), scenario);
    QList<QByteArray> environmentText;
    for (const QString& entry : environment.toStringList())
        environmentText.append(entry.toLocal8Bit());
    std::vector<char*> environmentPointers;
    for (QByteArray& entry : environmentText)
        environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);

    const QByteArray binDir = QCoreApplication::applicationDirPath().toLocal8Bit();
    const QByteArray minimal = binDir + "/startup_minimal";
    const QByteArray wizard = binDir + "/startup_wizard";
    const QByteArray errorFile = scratch.filePath(QStringLiteral("stderr.txt")).toLocal8Bit();

    std::printf("Start-up to the first shown window: %d runs each after %d warm-ups, alternately; platform %s; "
                "package folder %s; %d simulated devices\n",
                runs, kWarmUps, qPrintable(platform), qPrintable(packageFolder), kDevices);
    TFigures minimalFigures, textFigures, wizardFigures;
    for (int i = 0; i < kWarmUps + runs; ++i) {
        const TRun empty = RunChild(minimal, QByteArray(), environmentPointers, errorFile);
        const TRun text = RunChild(minimal, "text", environmentPointers, errorFile);
        const TRun real = RunChild(wizard, QByteArray(), environmentPointers, errorFile);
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
