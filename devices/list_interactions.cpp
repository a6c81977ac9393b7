// What the user can do with the rows of the device list.

#include "app/main_form.h"

void TMainForm::ConnectDeviceListHandlers() {}
void TMainForm::ListViewSelectItem(QTreeWidgetItem*, bool) {}
void TMainForm::SelectAllBtnClick() {}
void TMainForm::SelectNoneBtnClick() {}
void TMainForm::ListViewDblClick() {}
void TMainForm::PopupMenu1Popup() {}
void TMainForm::ListViewMouseMove() {}
void TMainForm::ListViewCustomDrawSubItem(QTreeWidgetItem*, int, QStyleOptionViewItem&) {}
void TMainForm::ListViewClick() {}
void TMainForm::ReadMe1Click() {}
void TMainForm::FlashLEDs1Click() {}

// The row is an out parameter that is set to null on every call, so a caller cannot go on with a
// row left from an earlier one; with the result false there is no row to use.
bool TMainForm::ReleaseNotesItemAtCursor(QTreeWidgetItem*& row) const
{
    row = nullptr;
    return false;
}

void TMainForm::FlashSelectedLeds() {}
