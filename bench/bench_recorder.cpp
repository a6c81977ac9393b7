// What the recorder costs: a library call and a progress text through the
// recorded table against the same unrecorded, on a table that does nothing
// (the recorder's own cost) and on the simulated libraries; and the size of a
// recording of the demo's "zentuflash update --all" (the demo's world, at its
// own pace: about 20 seconds). Prints the figures; runs [rounds] (default 7),
// each of 20,000 calls or texts.

#include "bench/figures.h"
#include "devlibs/recorder.h"
#include "devlibs/recording_format.h"
#include "platform/working_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int kCalls = 20000;

PrintfCallbackFn g_libraryCallback = nullptr; // what the recorded table registered with the table below
volatile int g_shown = 0;

// A table whose calls do what a library must and nothing more.
int32_t ZEL_API InstantChannelData(int32_t, int32_t, void* buffer, uint32_t size)
{
    if (size >= 4)
        *static_cast<uint32_t*>(buffer) = 100017;
    return 0;
}

int32_t ZEL_API InstantGetEanZentu(const char*, int32_t card, int32_t* id1, int32_t* id2)
{
    *id1 = card + 1;
    *id2 = 0;
    return 0;
}

int32_t ZEL_API InstantRegister(PrintfCallbackFn callback)
{
    g_libraryCallback = callback;
    return 0;
}

void ZEL_API ProgramCallback(const char*)
{
    g_shown = g_shown + 1;
}

TLoadResult InstantLibraries()
{
    TLoadResult instant;
    instant.ok = true;
    instant.libs.busGetChannelData = &InstantChannelData;
    instant.libs.GetEanZentu = &InstantGetEanZentu;
    instant.libs.register_printf_callback_zentu = &InstantRegister;
    return instant;
}

// Nanoseconds per repetition of work, the median of rounds.
template <typename Work> double NsPer(int rounds, Work work)
{
    std::vector<double> figures;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kCalls; ++i)
            work(i);
        figures.push_back(double(timer.nsecsElapsed()) / kCalls);
    }
    return Median(figures);
}

struct TCallFigures {
    double channelData = 0;
    double identity = 0; // a flashing library's call: the recorder also notes the working directory
};

TCallFigures MeasureCalls(const TDeviceLibs& libs, int rounds)
{
    TCallFigures figures;
    figures.channelData = NsPer(rounds, [&libs](int i) {
        uint32_t value = 0;
        libs.busGetChannelData(i % 8, 7, &value, 4);
    });
    figures.identity = NsPer(rounds, [&libs](int i) {
        int32_t id1 = 0, id2 = 0;
        libs.GetEanZentu("zmely", i % 8, &id1, &id2);
    });
    return figures;
}

void PrintCalls(const char* table, const TCallFigures& plain, const TCallFigures& recorded)
{
    std::printf("  %-20s busGetChannelData %8.0f ns, recorded %8.0f ns: +%6.0f ns per call\n", table, plain.channelData,
                recorded.channelData, recorded.channelData - plain.channelData);
    std::printf("  %-20s GetEanZentu       %8.0f ns, recorded %8.0f ns: +%6.0f ns per call (with the working "
                "directory)\n",
                "", plain.identity, recorded.identity, recorded.identity - plain.identity);
}

// The demo folder copied, its world's zentuflash update --all recorded; the recording's size and lines.
bool DemoRecording(qint64& bytes, int& lines, int& calls, int& prints, double& seconds)
{
    QTemporaryDir work;
    const QString demo = QStringLiteral(ZF_SOURCE_DIR "/demo");
    QDirIterator files(demo, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = work.filePath(QDir(demo).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
    QProcess zentuflash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELSIM_SCENARIO"), work.filePath(QStringLiteral("scenario.txt")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), work.path()); // the demo's state file, fresh
    env.insert(QStringLiteral("XDG_STATE_HOME"), work.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("ZENTUFLASH_INSTANCE_LOCK"), QStringLiteral("bench-recorder"));
    zentuflash.setProcessEnvironment(env);
    zentuflash.setWorkingDirectory(work.path());
    zentuflash.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    zentuflash.start(
        QCoreApplication::applicationDirPath() + QStringLiteral("/zentuflash"),
        {QStringLiteral("--record"), QStringLiteral("run.jsonl"), QStringLiteral("update"), QStringLiteral("--all")});
    if (!zentuflash.waitForFinished(120000) || zentuflash.exitCode() != 0)
        return false;
    seconds = double(timer.elapsed()) / 1000;
    QFile file(work.filePath(QStringLiteral("run.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    bytes = text.size();
    lines = int(text.count('\n'));
    calls = int(text.count("\"call\":"));
    prints = int(text.count("\"print\":"));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = std::max(1, argc > 1 ? QByteArray(argv[1]).toInt() : 7);
    QTemporaryDir files;
    const QString startDir = platform::CurrentDirectory();
    platform::ChangeDirectory(files.path()); // the package folder the recorder notes directories against
    QString error;

    std::printf("recorder: %d calls or texts per round, median of %d rounds\n", kCalls, rounds);
    const TLoadResult instant = InstantLibraries();
    const TCallFigures instantPlain = MeasureCalls(instant.libs, rounds);
    const std::optional<TDeviceLibs> instantRecorded =
        StartRecording(files.filePath(QStringLiteral("instant.jsonl")), instant, error);
    if (!instantRecorded) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    PrintCalls("instant table:", instantPlain, MeasureCalls(*instantRecorded, rounds));

    // A text as the library prints it: straight to the program's callback, or through the recorder's.
    const char* const text = "Writing block 12/24 ... ok (50%)\r\n";
    const double textPlain = NsPer(rounds, [text](int) { ProgramCallback(text); });
    instantRecorded->register_printf_callback_zentu(&ProgramCallback);
    const double textRecorded = NsPer(rounds, [text](int) { g_libraryCallback(text); });
    std::printf("  %-20s a progress text %8.0f ns, recorded %8.0f ns: +%6.0f ns per text\n", "", textPlain,
                textRecorded, textRecorded - textPlain);
    StopRecording();

    const TLoadResult simulated = LoadDeviceLibraries(QCoreApplication::applicationDirPath());
    if (!simulated.ok) {
        std::fprintf(stderr, "Cannot load the simulated libraries: %s\n", qPrintable(simulated.message));
        return 1;
    }
    simulated.libs.busInitializeLibrary();
    const TCallFigures simulatedPlain = MeasureCalls(simulated.libs, rounds);
    const std::optional<TDeviceLibs> simulatedRecorded =
        StartRecording(files.filePath(QStringLiteral("simulated.jsonl")), simulated, error);
    if (!simulatedRecorded) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    PrintCalls("simulated libraries:", simulatedPlain, MeasureCalls(*simulatedRecorded, rounds));
    StopRecording();
    const qint64 simulatedBytes = QFileInfo(files.filePath(QStringLiteral("simulated.jsonl"))).size();
    std::printf("  %-20s %.0f bytes per recorded call\n", "", double(simulatedBytes) / (2.0 * kCalls * rounds));
    platform::ChangeDirectory(startDir);

    qint64 bytes = 0;
    int lines = 0, calls = 0, prints = 0;
    double seconds = 0;
    if (!DemoRecording(bytes, lines, calls, prints, seconds)) {
        std::fprintf(stderr, "The demo's update --all could not be recorded\n");
        return 1;
    }
    std::printf("demo's zentuflash update --all (%.1f s): recording of %lld bytes (%.1f KB), %d lines: %d calls, %d "
                "texts\n",
                seconds, static_cast<long long>(bytes), double(bytes) / 1024, lines, calls, prints);
    return 0;
}
