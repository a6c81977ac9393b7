// The check after an update run in the wizard: the run itself makes no extra
// library call; the list rebuild at its end, and each rebuild that a device
// notice brings within the deadline, show whether each programmed device came
// back with its package's version. One log line per device when its outcome
// is known; a device that still runs another version turns the run's
// "Success!" into "Failure!". The first list of the program resolves the
// power cycles that earlier runs left pending.

#include "app/main_form.h"

#include "devices/device_listing.h"
#include "platform/beep.h"
#include "platform/state_folder.h"
#include "platform/system_start.h"
#include "platform/working_dir.h"
#include "update/confirm_history.h"
#include "update/log_relay.h"
#include "update/run_record.h"

#include <QLabel>
#include <QTimer>

namespace {

constexpr uint32_t kFailureHz = 262;
constexpr uint32_t kFailureMs = 400;

} // namespace

void TMainForm::StartConfirmation(const QList<update::TConfirmTarget>& targets, const QString& recordPath)
{
    m_confirmWatch.reset();
    if (targets.isEmpty())
        return;
    m_confirmWatch = std::make_unique<update::TConfirmWatch>(targets, m_confirmTimeoutMs);
    m_confirmRecord = recordPath;
    for (const update::TConfirmDecision& decision : m_confirmWatch->TakeImmediate())
        ShowConfirmDecision(decision);
    if (m_confirmWatch->Done()) {
        m_confirmWatch.reset();
        return;
    }
    if (m_confirmDeadline == nullptr) {
        m_confirmDeadline = new QTimer(this);
        m_confirmDeadline->setSingleShot(true);
        connect(m_confirmDeadline, &QTimer::timeout, this, &TMainForm::ConfirmDeadline);
    }
    m_confirmDeadline->start(m_confirmTimeoutMs);
}

void TMainForm::ConfirmFromListing(const QList<devices::TListedDevice>& listing)
{
    if (!m_pendingResolved) {
        m_pendingResolved = true;
        ResolvePendingPowerCycles(listing);
    }
    if (m_confirmWatch == nullptr)
        return;
    for (const update::TConfirmDecision& decision : m_confirmWatch->Seen(listing))
        ShowConfirmDecision(decision);
    if (m_confirmWatch->Done()) {
        m_confirmWatch.reset();
        m_confirmDeadline->stop();
    }
}

void TMainForm::ConfirmDeadline()
{
    if (m_confirmWatch == nullptr)
        return;
    // A notice can be missed (a hub that says nothing, a system without
    // udev): one last look, without touching the list, before a device is
    // called missing. Never while a run or a rebuild holds the libraries.
    if (!m_runActive && !DoNotUpdateList) {
        QList<devices::TListedDevice> listing;
        try {
            devices::ListDevices(
                m_libs, platform::CurrentDirectory(), [](int32_t /*channelCount*/) {},
                [&listing](const devices::TListedDevice& device) { listing.append(device); });
        } catch (...) {
            // What was listed before the error still counts.
        }
        for (const update::TConfirmDecision& decision : m_confirmWatch->Seen(listing))
            ShowConfirmDecision(decision);
    }
    for (const update::TConfirmDecision& decision : m_confirmWatch->Expire())
        ShowConfirmDecision(decision);
    m_confirmWatch.reset();
}

void TMainForm::ShowConfirmDecision(const update::TConfirmDecision& decision)
{
    const QString& serial = decision.target.serial;
    switch (decision.outcome) {
    case update::TConfirmOutcome::Confirmed:
        update::AppendLogLine(tr("Device %1 now runs firmware %2.").arg(serial, decision.firmware));
        break;
    case update::TConfirmOutcome::NotTaken:
        update::AppendLogLine(tr("Device %1 still reports firmware %2 after its update to %3: the update did not "
                                 "take effect.")
                                  .arg(serial, decision.firmware, decision.target.packageVersion));
        // Not left standing as a success: the device runs what it ran.
        StatusText->setText(tr("Failure!"));
        platform::Beep(kFailureHz, kFailureMs);
        break;
    case update::TConfirmOutcome::NotBack:
        update::AppendLogLine(tr("Device %1 has not come back since its restart; unplug it and plug it in again, "
                                 "then look at its firmware in the list.")
                                  .arg(serial));
        break;
    case update::TConfirmOutcome::PendingPowerCycle:
        update::AppendLogLine(tr("Device %1 runs firmware %2 after its power cycle; the wizard checks it when it "
                                 "next starts.")
                                  .arg(serial, decision.target.packageVersion));
        break;
    }
    QString reason;
    if (!update::RecordLateOutcome(platform::RunRecordsFolder(), m_confirmRecord, decision, reason))
        update::AppendLogLine(update::RecordFailureLine(reason));
}

void TMainForm::ResolvePendingPowerCycles(const QList<devices::TListedDevice>& listing)
{
    const QList<update::TConfirmDecision> resolved =
        update::ResolvePendingPowerCycles(platform::RunRecordsFolder(), listing, platform::SystemStartTime());
    for (const update::TConfirmDecision& decision : resolved) {
        if (decision.outcome == update::TConfirmOutcome::Confirmed)
            update::AppendLogLine(tr("Device %1 now runs firmware %2 after its power cycle.")
                                      .arg(decision.target.serial, decision.firmware));
        else
            update::AppendLogLine(tr("Device %1 still reports firmware %2 after its power cycle: the update to %3 did "
                                     "not take effect.")
                                      .arg(decision.target.serial, decision.firmware, decision.target.packageVersion));
    }
}
