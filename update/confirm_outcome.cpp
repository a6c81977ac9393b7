/*
 * Decides what became of each programmed device by matching its serial in a listing and comparing
 * versions. The watch sorts its targets once, at construction: those needing a power cycle are
 * decided there, the others stay open. Each listing passed to Seen() takes the devices it shows
 * out of the open list, and Expire() closes what is left. The watch runs no timer of its own, so
 * its caller must supply listings and end the check.
 */
#include "update/confirm_outcome.h"

#include "packages/version_order.h"

#include <algorithm>

namespace update {

namespace {

struct TOutcomeName {
    TConfirmOutcome outcome;
    const char* key;
};

// One table serves both directions, so a key that was written reads back as the same outcome.
constexpr TOutcomeName kOutcomeNames[] = {
    {TConfirmOutcome::Confirmed, "confirmed"},
    {TConfirmOutcome::NotTaken, "not-taken"},
    {TConfirmOutcome::NotBack, "not-back"},
    {TConfirmOutcome::PendingPowerCycle, "pending-power-cycle"},
};

// As numbers, "0123" and "123" are the same serial. If either text is not a number, the texts must
// match exactly.
bool SameSerial(const QString& a, const QString& b)
{
    bool aIsNumber = false;
    bool bIsNumber = false;
    const qlonglong x = a.toLongLong(&aIsNumber);
    const qlonglong y = b.toLongLong(&bIsNumber);
    return aIsNumber && bIsNumber ? x == y : a == b;
}

} // namespace

QString OutcomeKey(TConfirmOutcome outcome)
{
    for (const TOutcomeName& name : kOutcomeNames) {
        if (name.outcome == outcome)
            return QString::fromLatin1(name.key);
    }
    // An outcome without a table row gives a null string.
    return QString();
}

std::optional<TConfirmOutcome> OutcomeOfKey(const QString& key)
{
    for (const TOutcomeName& name : kOutcomeNames) {
        if (key == QLatin1String(name.key))
            return name.outcome;
    }
    return std::nullopt;
}

std::optional<TConfirmDecision> JudgeListing(const TConfirmTarget& target, const QList<devices::TListedDevice>& listing)
{
    // If two rows carry the same serial, the first one decides.
    const auto found = std::find_if(listing.cbegin(), listing.cend(), [&](const devices::TListedDevice& device) {
        return SameSerial(device.row.serialNumber, target.serial);
    });
    if (found == listing.cend())
        return std::nullopt;
    const QString& reported = found->row.firmwareVersion;
    const std::optional<int> order = packages::CompareVersions(reported, target.packageVersion);
    // Versions that are not numbers cannot be ordered; only the same text is the same version.
    const bool same = order ? *order == 0 : reported == target.packageVersion;
    // A newer version than the package's is NotTaken too, since only equality confirms.
    return TConfirmDecision{target, same ? TConfirmOutcome::Confirmed : TConfirmOutcome::NotTaken, reported};
}

TConfirmWatch::TConfirmWatch(const QList<TConfirmTarget>& targets, int timeoutMs) : m_timeoutMs(timeoutMs)
{
    // The deadline counts from construction, not from the first listing.
    m_clock.start();
    for (const TConfirmTarget& target : targets) {
        // These never enter the open list, so a watch with only such targets is done from the
        // start.
        if (target.powerCycle)
            m_immediate.append(TConfirmDecision{target, TConfirmOutcome::PendingPowerCycle, QString()});
        else
            m_open.append(target);
    }
}

QList<TConfirmDecision> TConfirmWatch::Seen(const QList<devices::TListedDevice>& listing)
{
    QList<TConfirmDecision> decided;
    QList<TConfirmTarget> stillOpen;
    for (const TConfirmTarget& target : std::as_const(m_open)) {
        if (std::optional<TConfirmDecision> decision = JudgeListing(target, listing))
            decided.append(*decision);
        else
            stillOpen.append(target);
    }
    // Dropping the decided targets is what keeps a later listing from deciding them again.
    m_open = stillOpen;
    return decided;
}

QList<TConfirmDecision> TConfirmWatch::TakeImmediate()
{
    // Empties the member while returning it, so a second call gives nothing.
    return std::exchange(m_immediate, {});
}

QList<TConfirmDecision> TConfirmWatch::Expire()
{
    // Does not look at the clock: calling it early closes the open targets just the same.
    QList<TConfirmDecision> decided;
    for (const TConfirmTarget& target : std::as_const(m_open))
        decided.append(TConfirmDecision{target, TConfirmOutcome::NotBack, QString()});
    m_open.clear();
    return decided;
}

qint64 TConfirmWatch::RemainingMs() const
{
    // With a timeout of 30000 and 31200 ms elapsed, the difference of -1200 becomes 0.
    return std::max<qint64>(0, m_timeoutMs - m_clock.elapsed());
}

} // namespace update
