#include "update/confirm_wait.h"

#include "platform/device_notices.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdint>

namespace update {

namespace {

constexpr int kStopLookMs = 100;

int SecondsLeft(qint64 ms)
{
    return int((ms + 999) / 1000);
}

} // namespace

TConfirmWait::TConfirmWait(const TDeviceLibs& libs, QString workingDir, TConfirmWatch& watch, TConfirmWaitHooks hooks,
                           int pollMs)
    : m_libs(libs), m_workingDir(std::move(workingDir)), m_watch(watch), m_hooks(std::move(hooks)), m_pollMs(pollMs)
{
}

void TConfirmWait::ListNow()
{
    QList<devices::TListedDevice> listing;
    ++m_listings;
    try {
        devices::ListDevices(
            m_libs, m_workingDir, [](int32_t /*channelCount*/) {},
            [&listing](const devices::TListedDevice& device) { listing.append(device); });
    } catch (...) {
        // A listing cut short still shows the devices it reached; the next one may show the rest.
    }
    for (const TConfirmDecision& decision : m_watch.Seen(listing)) {
        m_decided.append(decision);
        if (m_hooks.decided)
            m_hooks.decided(decision);
    }
}

void TConfirmWait::Wake()
{
    if (m_wake)
        m_wake();
}

QList<TConfirmDecision> TConfirmWait::Run()
{
    m_decided.clear();
    for (const TConfirmDecision& decision : m_watch.TakeImmediate()) {
        m_decided.append(decision);
        if (m_hooks.decided)
            m_hooks.decided(decision);
    }
    if (m_watch.Done())
        return m_decided;

    QEventLoop loop;
    QTimer poll;   // the next listing
    QTimer look;   // stop requests, the deadline and the countdown
    QTimer expiry; // the deadline itself
    poll.setSingleShot(true);
    expiry.setSingleShot(true);
    look.setInterval(kStopLookMs);
    int shownSeconds = -1;
    const auto showWaiting = [&] {
        const int seconds = SecondsLeft(m_watch.RemainingMs());
        if (seconds != shownSeconds && m_hooks.waiting) {
            shownSeconds = seconds;
            m_hooks.waiting(m_watch.OpenCount(), seconds);
        }
    };
    const auto finishIfDone = [&] {
        if (m_watch.Done())
            loop.quit();
    };
    const auto listing = [&] {
        ListNow();
        finishIfDone();
        if (!m_watch.Done())
            poll.start(m_pollMs);
    };
    connect(&poll, &QTimer::timeout, &loop, listing);
    connect(&expiry, &QTimer::timeout, &loop, [&] {
        // One last look, so that a device back at the very end is not called missing.
        ListNow();
        for (const TConfirmDecision& decision : m_watch.Expire()) {
            m_decided.append(decision);
            if (m_hooks.decided)
                m_hooks.decided(decision);
        }
        loop.quit();
    });
    connect(&look, &QTimer::timeout, &loop, [&] {
        if (m_hooks.stopRequested && m_hooks.stopRequested()) {
            loop.quit();
            return;
        }
        showWaiting();
    });
    m_wake = [&poll] { poll.start(0); };
    // A device back from its restart is listed at once, not at the next poll.
    const platform::TDeviceNotices notices([this] { Wake(); });
    // The countdown shows from the first look on, after the first listing.
    poll.start(0); // a device that is back at once needs no wait
    look.start();
    expiry.start(int(m_watch.RemainingMs()));
    loop.exec();
    m_wake = nullptr;
    return m_decided;
}

} // namespace update
