// How long the check after the restart takes beyond the time a device is away:
// from the restart call to the outcome, for simulated devices that come back
// after reappear_ms. The simulator sends no device notices, so this is the
// poll's bound: the wait lists once a second, and the outcome should come at
// most one poll interval after the device is back (a real device's notice
// brings it sooner). Also printed: how many
// listings the wait made (each one costs CAN library calls).
// Usage: bench_confirm [runs]   (default 3)

#include "bench/figures.h"
#include "devlibs/loader.h"
#include "platform/dynamic_library.h"
#include "update/confirm_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray Scenario(int reappearMs)
{
    return QStringLiteral("[card]\nname = Quorin USB/2 bench\ndriver = zmely_usb\ncard_number = 0\nserial = 210417\n"
                          "firmware = 3.12.415\nidentity = 11 22\nreappear_ms = %1\n")
        .arg(reappearMs)
        .toLatin1();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? QByteArray(argv[1]).toInt() : 3);
    TLoadResult load = LoadDeviceLibraries(QCoreApplication::applicationDirPath());
    if (!load.ok) {
        std::fprintf(stderr, "Cannot load the simulated libraries: %s\n", qPrintable(load.message));
        return 1;
    }
    using ResetFn = int32_t (*)(const char*);
    auto reset = reinterpret_cast<ResetFn>(platform::ResolveFunction(load.handles[0], "zelsim_reset"));
    if (reset == nullptr) {
        std::fprintf(stderr, "The simulated bus library has no zelsim_reset\n");
        return 1;
    }
    std::printf("reappear_ms  median ms from restart to outcome  beyond away  listings  (poll %d ms, %d runs)\n",
                update::kConfirmPollMs, runs);
    bool withinOnePoll = true;
    for (const int reappearMs : {0, 500, 1000, 2000, 3500}) {
        std::vector<qint64> figures;
        int listings = 0;
        for (int run = 0; run < runs; ++run) {
            if (reset(Scenario(reappearMs).constData()) != 0)
                return 1;
            load.libs.busUnloadLibrary();
            load.libs.busInitializeLibrary();
            QElapsedTimer clock;
            clock.start();
            load.libs.cleanup_and_reset_zentu("zmely", 0); // the last restart call
            update::TConfirmWatch watch({update::TConfirmTarget{0, QStringLiteral("210417"), QString(),
                                                                QStringLiteral("3.12.415"), QString(), false}});
            update::TConfirmWait wait(load.libs, QStringLiteral("."), watch, {});
            const QList<update::TConfirmDecision> decisions = wait.Run();
            figures.push_back(clock.elapsed());
            listings = wait.Listings();
            if (decisions.size() != 1 || decisions.first().outcome != update::TConfirmOutcome::Confirmed) {
                std::fprintf(stderr, "reappear_ms %d: not confirmed\n", reappearMs);
                return 1;
            }
        }
        const qint64 median = Median(figures);
        const qint64 beyond = median - reappearMs;
        withinOnePoll = withinOnePoll && beyond <= update::kConfirmPollMs;
        std::printf("%11d  %33lld  %11lld  %8d\n", reappearMs, static_cast<long long>(median),
                    static_cast<long long>(beyond), listings);
    }
    std::printf("the outcome came within one poll interval of the device's return: %s\n", withinOnePoll ? "yes" : "NO");
    return 0;
}
