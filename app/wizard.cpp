// Moving between the wizard's pages and the rules for its buttons.

#include "app/main_form.h"

#include "app/readme_loader.h"
#include "devices/device_row.h"
#include "update/run_progress.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Switching pages in code raises no change event; the callers run
// PageControlChange themselves, once.
void ShowPage(QStackedWidget& pages, int index)
{
    const QSignalBlocker blocker(pages);
    pages.setCurrentIndex(index);
}

} // namespace

void TMainForm::FormShow()
{
    DoNotUpdateList = false;
    Finished = false;
    RefreshDeviceList();
    m_libs.busInitializeLibrary();
    // The pages have no tabs to hide (main_form_layout.cpp).
    ShowPage(*PageControl, 0);
    PageControlChange();
    ReadmeMemo->clear();
    LoadReadme(QStringLiteral("readme.txt"), *ReadmeMemo);
}

long TMainForm::WMDeviceChange()
{
    RefreshDeviceList();
    return 1;
}

void TMainForm::PageControlChange()
{
    const int page = PageControl->currentIndex();
    NextBtn->setEnabled(page < PageControl->count() - 1);
    BackBtn->setEnabled(page > 0);
    if (PageControl->currentWidget() == SelectDevicesSheet)
        UpdateNextButton();
    if (PageControl->currentWidget() == UpdateSheet)
        ShowProgramReadiness();
}

void TMainForm::ShowProgramReadiness()
{
    const bool anyChecked = DeviceRow::AnyChecked(*ListView);
    StatusText->setText(anyChecked ? tr("Ready to start programming...") : tr("No devices are selected."));
    ProgramBtn->setEnabled(anyChecked);
    ShowRunProgress(update::TRunProgress::Empty()); // a run starts from here
    m_readinessShown = true;
}

void TMainForm::NextBtnClick()
{
    if (Finished) {
        CloseBtnClick();
        return;
    }
    QWidget* const focused = focusWidget();
    ShowPage(*PageControl, std::min(PageControl->currentIndex() + 1, PageControl->count() - 1));
    PageControlChange();
    KeepFocusUsable(focused);
}

void TMainForm::BackBtnClick()
{
    QWidget* const focused = focusWidget();
    ShowPage(*PageControl, std::max(PageControl->currentIndex() - 1, 0));
    PageControlChange();
    KeepFocusUsable(focused);
}

void TMainForm::KeepFocusUsable(QWidget* focused)
{
    // Qt hands the focus of a control that is disabled or hidden on along the
    // tab chain, which from Next reaches Close: Enter would then end the
    // program. The page's first control takes it instead.
    if (focused == nullptr || (focused->isVisible() && focused->isEnabled()))
        return;
    FocusPageStart();
}

void TMainForm::FocusPageStart()
{
    QWidget* const page = PageControl->currentWidget();
    QWidget* first = nullptr;
    for (QWidget* w = nextInFocusChain(); w != this && first == nullptr; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            first = w;
    }
    // An editable memo keeps Enter for its line breaks; where Next can be
    // clicked, Enter should give Next.
    const auto* memo = qobject_cast<QPlainTextEdit*>(first);
    const bool memoKeepsEnter = memo != nullptr && !memo->isReadOnly();
    if ((first == nullptr || memoKeepsEnter) && NextBtn->isVisible() && NextBtn->isEnabled())
        first = NextBtn;
    if (first != nullptr)
        first->setFocus(Qt::OtherFocusReason);
}

void TMainForm::UpdateNextButton()
{
    NextBtn->setEnabled(DeviceRow::AnyChecked(*ListView));
}

void TMainForm::ListViewChange()
{
    QWidget* const focused = focusWidget();
    const auto keepFocus = qScopeGuard([this, focused] { KeepFocusUsable(focused); });
    // Only the Select Devices page ties Next to the ticks; Next stays enabled on
    // the Readme page and disabled on the last page whatever the list does.
    if (PageControl->currentWidget() == SelectDevicesSheet)
        UpdateNextButton();
    // The Update Firmware page tells whether Start Upgrade has anything to do
    // (a rebuild unticks every row, Ctrl+A ticks them all) until a run takes
    // the status over; the run's result then stands until the page is entered again.
    if (PageControl->currentWidget() == UpdateSheet && m_readinessShown)
        ShowProgramReadiness();
}

void TMainForm::CloseBtnClick()
{
    close();
}
