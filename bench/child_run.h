#pragma once
// For benchmarks that start programs and time them (Linux): one run of a
// child process with its output, wall time to its end, processor time and
// peak memory from wait4; the figures of many runs; and the simulated world of
// eight devices that the start-up benchmarks list.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

namespace child_run {

inline constexpr int kEightDeviceCount = 8; // the cards of kEightDevices

// Eight single-channel devices of both families; seven fit a package of the
// demo folder, one fits none.
inline constexpr char kEightDevices[] = R"(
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

struct TChild {
    bool exitedWithZero = false;
    int status = 0;
    qint64 startedNs = 0;
    double exitMs = 0; // start to the end of the process
    double cpuMs = 0;  // user and system
    double peakMb = 0;
    QByteArray output; // standard output
};

inline qint64 NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// An environment as execve takes it; keeps its texts.
class TEnvironment {
public:
    explicit TEnvironment(const QProcessEnvironment& environment)
    {
        for (const QString& entry : environment.toStringList())
            m_texts.append(entry.toLocal8Bit());
        for (QByteArray& entry : m_texts)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }
    char* const* Pointers() const { return const_cast<char* const*>(m_pointers.data()); }

private:
    QList<QByteArray> m_texts;
    std::vector<char*> m_pointers;
};

// Starts the program with the arguments and environment given, reads what it
// writes and waits for its end. Its error output goes to errorFile, shown
// when it does not end with code 0.
inline TChild RunChild(const QByteArray& program, const QList<QByteArray>& arguments, const TEnvironment& environment,
                       const QByteArray& errorFile)
{
    TChild run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    const int err = open(errorFile.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    run.startedNs = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        execve(program.constData(), argv.data(), environment.Pointers());
        _exit(127);
    }
    close(out[1]);
    if (err >= 0)
        close(err);
    if (pid < 0) {
        close(out[0]);
        return run;
    }
    char buffer[256];
    for (ssize_t n = 0; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            run.output.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    rusage usage{};
    while (wait4(pid, &run.status, 0, &usage) < 0 && errno == EINTR) {}
    run.exitMs = double(NowNs() - run.startedNs) / 1e6;
    run.cpuMs =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.peakMb = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    run.exitedWithZero = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
    if (!run.exitedWithZero) {
        QFile errors(QString::fromLocal8Bit(errorFile));
        const QByteArray text = errors.open(QIODevice::ReadOnly) ? errors.readAll() : QByteArray();
        std::fprintf(stderr, "%s failed (status %d):\n%s\n", program.constData(), run.status, text.constData());
    }
    return run;
}

// The middle value; the mean of the two middle ones for an even count.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double Least(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

inline bool CopyFolder(const QString& from, const QString& to)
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

// Enters the package folder given, or a copy of demoFolder in scratch when none
// is, and writes the eight-device scenario into scratch. Gives the scenario's
// path, or an empty one after saying on stderr what failed.
inline QString EnterEightDeviceWorld(const QString& scratch, QString packageFolder, const QString& demoFolder)
{
    if (packageFolder.isEmpty()) {
        packageFolder = scratch + QStringLiteral("/demo");
        if (!CopyFolder(demoFolder, packageFolder)) {
            std::fprintf(stderr, "Cannot copy the demo folder to %s\n", qPrintable(packageFolder));
            return {};
        }
    }
    const QString scenario = scratch + QStringLiteral("/eight-devices.txt");
    QFile scenarioFile(scenario);
    if (!scenarioFile.open(QIODevice::WriteOnly) || scenarioFile.write(kEightDevices) < 0) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(scenario));
        return {};
    }
    scenarioFile.close();
    // The programs start in the package folder, as the wizard is started.
    if (!QDir::setCurrent(packageFolder)) {
        std::fprintf(stderr, "Cannot enter %s\n", qPrintable(packageFolder));
        return {};
    }
    return scenario;
}

} // namespace child_run
