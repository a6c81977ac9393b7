// Moving between the wizard's pages and the rules for its buttons.

#include "app/main_form.h"

#include "app/readme_loader.h"
#include "devices/device_row.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

bool AnyRowChecked(const QTreeWidget& list)
{
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (DeviceRow::IsChecked(*list.topLevelItem(i)))
            return true;
    }
    return false;
}

// Switching pages in code raises no change event (only the page tabs, which
// are hidden, would); the callers run PageControlChange themselves, once.
void ShowPage(QTabWidget& pages, int index)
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
    PageControl->tabBar()->hide();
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
    if (PageControl->currentWidget() == UpdateSheet) {
        const bool anyChecked = AnyRowChecked(*ListView);
        StatusText->setText(anyChecked ? QStringLiteral("Ready to start programming...")
                                       : QStringLiteral("No devices are selected."));
        ProgramBtn->setEnabled(anyChecked);
    }
}

void TMainForm::NextBtnClick()
{
    if (Finished) {
        CloseBtnClick();
        return;
    }
    ShowPage(*PageControl, std::min(PageControl->currentIndex() + 1, PageControl->count() - 1));
    PageControlChange();
}

void TMainForm::BackBtnClick()
{
    ShowPage(*PageControl, std::max(PageControl->currentIndex() - 1, 0));
    PageControlChange();
}

void TMainForm::UpdateNextButton()
{
    NextBtn->setEnabled(AnyRowChecked(*ListView));
}

void TMainForm::ListViewChange()
{
    // Only the Select Devices page ties Next to the ticks; Next stays enabled on
    // the Readme page and disabled on the last page whatever the list does.
    if (PageControl->currentWidget() == SelectDevicesSheet)
        UpdateNextButton();
}

void TMainForm::CloseBtnClick()
{
    close();
}
