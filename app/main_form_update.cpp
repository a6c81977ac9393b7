// The Update Firmware page: the update run's handler, the window's side of
// the run (its rows and what it shows), and the wait while a device is
// programmed. The run itself is update::RunUpdate.

#include "app/main_form.h"

#include "app/run_attention.h"
#include "app/run_notice.h"
#include "devices/device_row.h"
#include "platform/stop_requests.h"
#include "update/log_relay.h"
#include "update/program_nonblocking.h"
#include "update/run_progress.h"
#include "update/update_run.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSessionManager>
#include <QTimer>
#include <QTreeWidget>

// The device list's rows as the run reads them, and this window as the run's view.
class TMainForm::TRunAdapter final : public update::TRunRows, public update::TRunView {
public:
    TRunAdapter(TMainForm& form, const platform::TStopRequests& stop) : m_form(form), m_stop(stop) {}

    int Count() const override { return m_form.ListView->topLevelItemCount(); }
    bool IsChecked(int row) const override
    {
        const QTreeWidgetItem* item = m_form.ListView->topLevelItem(row);
        return item != nullptr && DeviceRow::IsChecked(*item);
    }
    QString CardNumberText(int row) const override { return SubItem(row, DeviceRow::kCardNumber); }
    QString TagText(int row) const override { return SubItem(row, m_form.iDrvIndex); }
    update::TRunRowData RowData(int row) const override
    {
        const QTreeWidgetItem* item = m_form.ListView->topLevelItem(row);
        if (item == nullptr)
            return {};
        return {item->text(0), DeviceRow::SubItem(*item, DeviceRow::kSerial),
                DeviceRow::SubItem(*item, DeviceRow::kFirmwareVersion),
                DeviceRow::SubItem(*item, DeviceRow::kNewFirmwareVersion), DeviceRow::PackageFolder(*item)};
    }

    void ShowStatus(const QString& text) override { m_form.StatusText->setText(text); }
    void ShowProgress(const update::TProgressBar& bar) override
    {
        m_form.ShowRunProgress(bar);
        m_form.m_attention->Progress(bar);
    }
    int32_t ProgramNonblocking(TProgramThread& worker) override { return m_form.ProgramNonblocking(&worker); }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void RunSucceeded(bool powerCycle) override
    {
        m_form.m_attention->RunEnds(true); // before the power-cycle box, which waits for the user
        m_form.ShowRunSucceeded(powerCycle);
    }
    void RunFailed(bool powerCycle) override
    {
        m_form.m_attention->RunEnds(false);
        if (powerCycle)
            m_form.ShowPowerCycleNotice();
    }
    void RunStopped(const QString& message) override { update::AppendLogLine(message); }
    void Notice(const QString& line) override { update::AppendLogLine(line); }
    quintptr NativeWindow() const override { return m_form.winId(); }
    // A signal stops the run as it stops zentuflash's; the close box lets it
    // go on to its end. Either way the program ends after the run.
    std::optional<update::TStopRequest> StopRequest() const override
    {
        if (m_stop.Requested())
            return update::TStopRequest{m_stop.Who(), m_stop.When(), true};
        if (m_form.m_closeRequested)
            return update::TStopRequest{QStringLiteral("the window was closed"), m_form.m_closeRequestedAt, false};
        return std::nullopt;
    }
    void RunStopping(const update::TStopRequest& request) override
    {
        //: %1 is who asked: a signal's name such as SIGTERM, or Ctrl+C.
        update::AppendLogLine(TMainForm::tr("%1 asked the program to end: the device being programmed has "
                                            "finished, no further device is started, and the wizard ends "
                                            "after the run.")
                                  .arg(request.who));
    }
    // The restart's result decides nothing in the run; the user learns of a
    // device that may still run its old firmware, or none.
    void DeviceRestarted(int32_t card, int32_t result) override
    {
        if (result != 0)
            update::AppendLogLine(
                TMainForm::tr("Device %1 could not be restarted (result %2); unplug it and plug it in again.")
                    .arg(card)
                    .arg(result));
    }

private:
    QString SubItem(int row, int index) const
    {
        const QTreeWidgetItem* item = m_form.ListView->topLevelItem(row);
        return item != nullptr ? DeviceRow::SubItem(*item, index) : QString();
    }

    TMainForm& m_form;
    const platform::TStopRequests& m_stop;
};

void TMainForm::ProgramBtnClick()
{
    // The window stays live while a device is programmed; a run never starts inside another.
    if (m_runActive)
        return;
    // Nothing ticked: no run, and so no "Success!" for nothing done; the page
    // shows what entering it shows.
    if (!DeviceRow::AnyChecked(*ListView)) {
        PageControlChange();
        return;
    }
    m_runActive = true;
    m_readinessShown = false; // the status is the run's from here on
    DoNotUpdateList = true;
    // Clicks that queue up while the run keeps the GUI thread busy (the
    // inhibitor, the package lookups, the restarts, the tones) come out at its
    // next look at the events: none of them may leave the page. Back and
    // Start Upgrade are off for the whole run; a run that programmed nothing
    // gives them back as they were (EndRun).
    m_buttonsBeforeRun = {BackBtn->isEnabled(), ProgramBtn->isEnabled()};
    m_programmingReached = false;
    QWidget* const focused = focusWidget();
    CloseBtn->setEnabled(false);
    BackBtn->setEnabled(false);
    ProgramBtn->setEnabled(false);
    KeepFocusUsable(focused);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_attention == nullptr)
        m_attention = new TRunAttention(*this);
    m_attention->RunBegins();
    // SIGTERM, SIGINT and SIGHUP (a closed terminal) wait for the run, as a close does.
    const platform::TStopRequests stop({});
    TRunAdapter adapter(*this, stop);
    update::TRunReport report;
    m_attention->RunEnds(update::RunUpdate(m_libs, adapter, adapter, &report));
    // Read from the rows before the rebuild at the run's end replaces them;
    // that rebuild is the check's first look.
    StartConfirmation(update::ConfirmTargets(adapter, report), report.recordPath);
    EndRun();
    // The run is over: the program ends now, as the signal asked.
    if (stop.Requested())
        QTimer::singleShot(0, this, &QWidget::close);
}

int32_t TMainForm::ProgramNonblocking(TProgramThread* Thread)
{
    m_programmingReached = true;
    BackBtn->setEnabled(false);
    ProgramBtn->setEnabled(false);
    return update::ProgramNonblocking(Thread);
}

void TMainForm::ShowRunSucceeded(bool powerCycle)
{
    BackBtn->hide();
    NextBtn->hide();
    ProgramBtn->setDefault(false);
    NextBtn->setDefault(false); // Enter gives the default button; from now on that is Close
    CloseBtn->setDefault(true);
    CloseBtn->setEnabled(true);
    CloseBtn->show();
    CloseBtn->setFocus();
    Finished = true;
    if (powerCycle)
        ShowPowerCycleNotice();
}

void TMainForm::ShowPowerCycleNotice()
{
    // The box waits for the user; it should not show the busy cursor meanwhile.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    ShowInformation(this, windowTitle(), update::PowerCycleNotice());
}

void TMainForm::ShowRunProgress(const update::TProgressBar& bar)
{
    ProgressBar1->setRange(0, bar.maximum);
    ProgressBar1->setValue(bar.value);
    ProgressBar1->setFormat(bar.text);
    ProgressBar1->setAccessibleDescription(bar.text); // a reader gets the words the bar shows
}

void TMainForm::EndRun()
{
    // Input that queued up during the run's last steps (the tones) meets the
    // buttons still off, before they come back.
    QCoreApplication::processEvents();
    QApplication::restoreOverrideCursor();
    DoNotUpdateList = false;
    CloseBtn->setEnabled(true);
    if (!m_programmingReached) {
        BackBtn->setEnabled(m_buttonsBeforeRun.back);
        ProgramBtn->setEnabled(m_buttonsBeforeRun.program);
    }
    const auto leave = qScopeGuard([this] {
        m_runActive = false;
        // A close box pressed during the run takes effect back in the message loop.
        if (m_closeRequested) {
            m_closeRequested = false;
            m_closeRequestedAt = QDateTime();
            QTimer::singleShot(0, this, &QWidget::close);
        }
    });
    RefreshDeviceList();
}

#if QT_CONFIG(sessionmanager)
void TMainForm::CommitDataRequest(QSessionManager& manager)
{
    AnswerSessionEnd(m_runActive, manager);
}
#endif
