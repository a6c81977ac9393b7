#pragma once
// zentuflash's wait for a device back from its restart, woken by a device
// notice: the simulated device is away for kAwayMs after its restart, the
// notice comes at twice that, and the wait polls less often than its
// deadline, so that only the notice can end it before the deadline.

#include "tests/support/sim_fixture.h"
#include "update/confirm_wait.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace notice_wait {

inline constexpr int kAwayMs = 500;
inline constexpr int kTimeoutMs = 30000;

struct TResult {
    QString error; // the world could not be set up
    QList<update::TConfirmDecision> decisions;
    int listings = 0;
    qint64 elapsedMs = 0;

    // The first listing came after the device was back: the notice proves nothing.
    bool TooBusy() const { return error.isEmpty() && listings == 1; }

    // Empty when the device was confirmed on the notice, before the deadline.
    QString Fault() const
    {
        if (!error.isEmpty())
            return error;
        if (decisions.size() != 1 || decisions.first().outcome != update::TConfirmOutcome::Confirmed)
            return QStringLiteral("not one confirmed device: %1 decisions").arg(decisions.size());
        if (elapsedMs >= kTimeoutMs)
            return QStringLiteral("the wait ran to its deadline: the notice did not wake it");
        if (listings != 2)
            return QStringLiteral("%1 listings, not 2 (at the start, then on the notice)").arg(listings);
        return QString();
    }
};

inline TResult RunWokenBy(const std::function<void()>& sendNotice)
{
    TResult result;
    if (!SimFixture::Reset(QStringLiteral("[card]\nname = Quorin USB/2 back\ndriver = zmely_usb\ncard_number = 0\n"
                                          "serial = 210417\nfirmware = 3.12.415\nidentity = 11 22\nreappear_ms = %1\n")
                               .arg(kAwayMs))) {
        result.error = SimFixture::LastError();
        return result;
    }
    const TDeviceLibs& libs = SimFixture::Libs();
    libs.busUnloadLibrary();
    libs.busInitializeLibrary();
    libs.cleanup_and_reset_zentu("zmely", 0); // away for kAwayMs
    update::TConfirmWatch watch(
        {update::TConfirmTarget{0, QStringLiteral("210417"), QString(), QStringLiteral("3.12.415"), QString(), false}},
        kTimeoutMs);
    update::TConfirmWait wait(libs, QStringLiteral("."), watch, {}, 10 * kTimeoutMs);
    QTimer::singleShot(2 * kAwayMs, sendNotice);
    QElapsedTimer clock;
    clock.start();
    result.decisions = wait.Run();
    result.elapsedMs = clock.elapsed();
    result.listings = wait.Listings();
    return result;
}

} // namespace notice_wait
