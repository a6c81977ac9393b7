// The update run: program every ticked device, restart them, report.

#include "app/main_form.h"

#include "devices/device_row.h"
#include "platform/beep.h"
#include "platform/sleep_inhibitor.h"
#include "update/log_relay.h"
#include "update/memo_log.h"
#include "update/program_thread.h"
#include "update/run_notice.h"
#include "update/run_progress.h"
#include "update/run_steps.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using update_run::TFamily;

namespace {

constexpr uint32_t kFailureHz = 262;
constexpr uint32_t kFailureMs = 400;

const QString kPowerCycleNotice =
    QStringLiteral("When updating Talvex, a complete shutdown of the computer is required "
                   "in order to power cycle the Talvex.");

// Visits the ticked rows in list order with their index, card number and 8-bit
// tag. Rows are read as the loop reaches them: ticks changed meanwhile count.
template <typename Visit> void ForEachCheckedRow(const QTreeWidget& list, int tagIndex, Visit visit)
{
    const int count = list.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* row = list.topLevelItem(i);
        if (row == nullptr || !DeviceRow::IsChecked(*row))
            continue;
        const int32_t card = update_run::ParseCardNumber(DeviceRow::SubItem(*row, DeviceRow::kCardNumber));
        visit(i, card, DeviceRow::SubItem(*row, tagIndex).toLocal8Bit());
    }
}

int CheckedRowsFrom(const QTreeWidget& list, int first)
{
    int checked = 0;
    for (int i = first; i < list.topLevelItemCount(); ++i)
        checked += DeviceRow::IsChecked(*list.topLevelItem(i)) ? 1 : 0;
    return checked;
}

void PlaySuccessTones()
{
    platform::Beep(523, 200);
    platform::Beep(659, 200);
    platform::Beep(784, 200);
    platform::Beep(1046, 400);
}

} // namespace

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
    CloseBtn->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    QString error;
    try {
        // No sleep or shutdown while devices are programmed and restarted. Let go
        // before the result: the power-cycle notice asks the user to shut down.
        platform::TSleepInhibitor noSleep(winId(), QCoreApplication::applicationName(),
                                          QStringLiteral("Updating device firmware"),
                                          [this](const QString& line) { AppendRunNotice(line); });
        StatusText->setText(QStringLiteral("Programming..."));
        ShowRunProgress(update_run::TRunProgress::Empty());
        m_libs.register_printf_callback_zentu(&PrintfCallback);
        m_libs.register_printf_callback(&PrintfCallback);
        LineOpen = false;
        bool powerCycle = false;
        const bool success = ProgramCheckedRows(powerCycle);
        RestartCheckedRows();
        noSleep.Release();
        ShowRunResult(success, powerCycle);
    } catch (const update_run::TRunError& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("An unexpected error ended the update run.");
    }
    // An error is not dropped: the user would see a run that never ends.
    if (!error.isNull())
        ShowRunError(error);
    EndRun();
}

bool TMainForm::ProgramCheckedRows(bool& powerCycle)
{
    update_run::TRunState state;
    const auto program = [this](TFamily family, const QByteArray& tag, int32_t card) -> int32_t {
        std::unique_ptr<TProgramThread> worker;
        if (family == TFamily::Newer)
            worker = std::make_unique<TZentuThread>(tag, card, m_libs);
        else
            worker = std::make_unique<TVaxoThread>(QByteArray(), card, m_libs);
        CurrentProgramThread = worker.get();
        const auto release = qScopeGuard([] { CurrentProgramThread = nullptr; }); // before the worker goes
        return ProgramNonblocking(worker.get());
    };
    update_run::TRunProgress progress;
    ForEachCheckedRow(*ListView, iDrvIndex, [&](int row, int32_t card, const QByteArray& tag) {
        StatusText->setText(QStringLiteral("Programming device %1...").arg(card));
        ShowRunProgress(progress.DeviceBegins(CheckedRowsFrom(*ListView, row)));
        update_run::RunDeviceSteps(m_libs, update_run::FamilyOfTag(tag), tag, card, state, program);
        ShowRunProgress(progress.DeviceEnds(state.success));
    });
    ShowRunProgress(progress.RunEnds(state.success));
    powerCycle = state.powerCycle;
    return state.success;
}

void TMainForm::RestartCheckedRows()
{
    ForEachCheckedRow(*ListView, iDrvIndex, [this](int /*row*/, int32_t card, const QByteArray& tag) {
        StatusText->setText(QStringLiteral("Restarting device %1...").arg(card));
        update_run::RestartDevice(m_libs, tag, card);
    });
}

void TMainForm::ShowRunResult(bool success, bool powerCycle)
{
    if (!success) {
        StatusText->setText(QStringLiteral("Failure!"));
        QCoreApplication::processEvents();
        platform::Beep(kFailureHz, kFailureMs);
        return;
    }
    StatusText->setText(QStringLiteral("Success!"));
    QCoreApplication::processEvents();
    PlaySuccessTones();
    BackBtn->hide();
    NextBtn->hide();
    ProgramBtn->setDefault(false);
    NextBtn->setDefault(false); // Enter gives the default button; from now on that is Close
    CloseBtn->setDefault(true);
    CloseBtn->setEnabled(true);
    CloseBtn->show();
    CloseBtn->setFocus();
    Finished = true;
    if (powerCycle) {
        // The box waits for the user; it should not show the busy cursor meanwhile.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        update_run::ShowInformation(this, windowTitle(), kPowerCycleNotice);
    }
}

void TMainForm::ShowRunProgress(const update_run::TProgressBar& bar)
{
    ProgressBar1->setRange(0, bar.maximum);
    ProgressBar1->setValue(bar.value);
    ProgressBar1->setFormat(bar.text);
    ProgressBar1->setAccessibleDescription(bar.text); // a reader gets the words the bar shows
}

void TMainForm::AppendRunNotice(const QString& line)
{
    TMemoLog log(*Memo1);
    log.AppendLine(line);
    log.ShowEnd();
    LineOpen = false; // the next progress text starts a line of its own
}

void TMainForm::ShowRunError(const QString& message)
{
    StatusText->setText(QStringLiteral("Failure!"));
    AppendRunNotice(message);
    QCoreApplication::processEvents();
    platform::Beep(kFailureHz, kFailureMs);
}

void TMainForm::EndRun()
{
    QApplication::restoreOverrideCursor();
    DoNotUpdateList = false;
    CloseBtn->setEnabled(true);
    const auto leave = qScopeGuard([this] {
        m_runActive = false;
        // A close box pressed during the run takes effect back in the message loop.
        if (m_closeRequested) {
            m_closeRequested = false;
            QTimer::singleShot(0, this, &QWidget::close);
        }
    });
    RefreshDeviceList();
}
