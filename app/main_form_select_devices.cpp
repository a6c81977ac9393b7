// The Select Devices page: rebuilding the device list from the CAN interface
// library, what the user can do with its rows (tick rows by selecting them,
// tick or clear all, take the selection with a double-click, open release
// notes, blink a device's LEDs) and the package lookup for a row.

#include "app/main_form.h"

#include "devices/device_list_delegate.h"
#include "devices/device_list_input.h"
#include "devices/device_listing.h"
#include "devices/device_row.h"
#include "devices/led_blink.h"
#include "packages/firmware_folder.h"
#include "packages/release_notes.h"
#include "platform/working_dir.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QItemSelection>
#include <QMenu>
#include <QScopeGuard>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

using devices::TDeviceListDelegate;
using devices::TDeviceListInput;

namespace {

constexpr int kReleaseNotesColumn = DeviceRow::kReleaseNotes + 1;
const QColor kLinkColour(0, 0, 255);

// Wait cursor and suspended repainting for the time of a rebuild. Undone in
// the order cursor first, then repainting, also when an error escapes.
class TRebuildBracket {
public:
    explicit TRebuildBracket(QWidget* list) : m_list(list), m_wasEnabled(list->updatesEnabled())
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_list->setUpdatesEnabled(false);
    }
    ~TRebuildBracket()
    {
        QApplication::restoreOverrideCursor();
        m_list->setUpdatesEnabled(m_wasEnabled);
    }
    TRebuildBracket(const TRebuildBracket&) = delete;
    TRebuildBracket& operator=(const TRebuildBracket&) = delete;

private:
    QWidget* m_list;
    bool m_wasEnabled;
};

// A new row of the list, unticked, for a listed device.
QTreeWidgetItem* MakeRow(const devices::TListedDevice& device, const QList<QIcon>& pictures)
{
    const devices::TDeviceRowData& data = device.row;
    auto* row = new QTreeWidgetItem;
    row->setText(0, data.caption);
    row->setIcon(0, pictures.value(data.imageIndex));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    DeviceRow::SetChecked(*row, false);
    DeviceRow::SetSubItem(*row, DeviceRow::kCardNumber, data.cardNumber);
    DeviceRow::SetSubItem(*row, DeviceRow::kSerial, data.serialNumber);
    DeviceRow::SetSubItem(*row, DeviceRow::kFirmwareVersion, data.firmwareVersion);
    DeviceRow::SetSubItem(*row, DeviceRow::kNewFirmwareVersion, device.packageVersion);
    //: A link in the list's "Release notes" column that opens the device's release notes.
    DeviceRow::SetSubItem(*row, DeviceRow::kReleaseNotes, TMainForm::tr("View"));
    DeviceRow::SetSubItem(*row, DeviceRow::kDriverTag, data.driverTag);
    DeviceRow::SetChannel(*row, data.channel);
    DeviceRow::SetPackageFolder(*row, device.packageFolder);
    return row;
}

// The rows whose first cell the selection holds, each once, in index order.
// Rows are selected whole, so the first cell stands for the row.
QList<int> RowsOf(const QItemSelection& selection)
{
    QList<int> rows;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent().isValid() || range.left() > 0)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QTreeWidgetItem* FirstSelectedRow(const QTreeWidget& list)
{
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (list.topLevelItem(i)->isSelected())
            return list.topLevelItem(i);
    }
    return nullptr;
}

} // namespace

void TMainForm::RefreshDeviceList()
{
    if (DoNotUpdateList)
        return;

    // The list is emptied once the library has counted the channels; the rows
    // are then added in one go, so the list lays out and repaints once. The
    // guard adds the rows built so far also when an error escapes the listing.
    std::optional<TRebuildBracket> bracket;
    QList<devices::TListedDevice> listing;
    {
        QList<QTreeWidgetItem*> rows;
        const auto addRows = qScopeGuard([&] {
            if (!bracket)
                return;
            ListView->addTopLevelItems(rows);
            ListView->doItemsLayout();
        });
        const auto begins = [&](int32_t /*channelCount*/) {
            ListView->clear();
            bracket.emplace(ListView);
        };
        const auto listed = [&](const devices::TListedDevice& device) {
            rows.append(MakeRow(device, ImageListDevList));
            listing.append(device);
            iRelNotesIndex = DeviceRow::kReleaseNotes;
            iDrvIndex = DeviceRow::kDriverTag;
        };
        devices::ListDevices(m_libs, platform::CurrentDirectory(), begins, listed);
    }
    bracket.reset();
    // The old rows, ticked or not, are gone: let Next follow the new ones.
    ListViewChange();
    ConfirmFromListing(listing);
}

int TMainForm::HardwareTypeToImageIndex(uint32_t hardwareType) const
{
    return devices::HardwareTypeToImageIndex(hardwareType);
}

void TMainForm::RefreshBtnClick()
{
    RefreshDeviceList();
}

void TMainForm::ConnectDeviceListHandlers()
{
    auto* delegate = new TDeviceListDelegate(
        [this](const QModelIndex& index, QStyleOptionViewItem& option) {
            if (QTreeWidgetItem* row = ListView->topLevelItem(index.row()))
                ListViewCustomDrawSubItem(row, index.column(), option);
        },
        ListView);
    ListView->setItemDelegate(delegate);

    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, delegate](const QItemSelection& selected, const QItemSelection& deselected) {
                for (const int row : RowsOf(deselected))
                    ListViewSelectItem(ListView->topLevelItem(row), false);
                // A click on a check box ticks or unticks that box and nothing
                // else, whatever the list does to the selection on the way.
                if (delegate->BoxClickInProgress())
                    return;
                for (const int row : RowsOf(selected))
                    ListViewSelectItem(ListView->topLevelItem(row), true);
            });
    connect(ListView, &QAbstractItemView::doubleClicked, this, [this] { ListViewDblClick(); });
    connect(ListView, &QAbstractItemView::clicked, this, [this] { ListViewClick(); });
    // Right button: the list maps the place to its rows' area.
    connect(ListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ListView->viewport()->mapToGlobal(pos)); });
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TMainForm::PopupMenu1Popup);
    connect(ReadMe1, &QAction::triggered, this, &TMainForm::ReadMe1Click);
    connect(FlashLEDs1, &QAction::triggered, this, &TMainForm::FlashLEDs1Click);

    auto* input = new TDeviceListInput(ListView, delegate);
    connect(input, &TDeviceListInput::pointerMoved, this, &TMainForm::ListViewMouseMove);
    connect(input, &TDeviceListInput::menuRequested, this, [this](const QPoint& pos) { PopupMenu1->popup(pos); });
}

void TMainForm::ListViewSelectItem(QTreeWidgetItem* Item, bool Selected)
{
    if (Item && Selected)
        DeviceRow::SetChecked(*Item, !DeviceRow::IsChecked(*Item));
}

void TMainForm::SelectAllBtnClick()
{
    // Selecting inverts the tick; setting it afterwards makes every row ticked.
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView->topLevelItem(i);
        row->setSelected(true);
        DeviceRow::SetChecked(*row, true);
    }
}

void TMainForm::SelectNoneBtnClick()
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView->topLevelItem(i);
        row->setSelected(false);
        DeviceRow::SetChecked(*row, false);
    }
}

void TMainForm::ListViewDblClick()
{
    if (!FirstSelectedRow(*ListView))
        return;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView->topLevelItem(i);
        DeviceRow::SetChecked(*row, row->isSelected());
    }
    NextBtnClick();
}

void TMainForm::PopupMenu1Popup()
{
    const bool anySelected = FirstSelectedRow(*ListView) != nullptr;
    ReadMe1->setEnabled(anySelected);
    FlashLEDs1->setEnabled(anySelected);
}

void TMainForm::ListViewMouseMove()
{
    // The hand is the cursor of the list's rows area, not an application-wide
    // override cursor: overrides stack, and one left behind would outlast the
    // list and hide the wait cursor's restore. A widget's cursor shows only
    // while the pointer is over it, and the wait cursor (an override) still
    // wins over it during a rebuild or a blink.
    // Default unless over a "View" cell, decided before the cursor is touched
    // so it does not flicker on every move.
    QWidget* rows = ListView->viewport();
    QTreeWidgetItem* row = nullptr;
    if (ReleaseNotesItemAtCursor(row))
        rows->setCursor(Qt::PointingHandCursor);
    else
        rows->unsetCursor();
}

void TMainForm::ListViewCustomDrawSubItem(QTreeWidgetItem* Item, int SubItem, QStyleOptionViewItem& option)
{
    Q_UNUSED(Item)
    // The "View" cell looks like a link. A selected row keeps its highlighted
    // text colour, which the style uses instead, so the cell stays readable on
    // the highlight.
    if (SubItem == iRelNotesIndex + 1)
        option.palette.setColor(QPalette::Text, kLinkColour);
}

void TMainForm::ListViewClick()
{
    QTreeWidgetItem* row = nullptr;
    if (ReleaseNotesItemAtCursor(row))
        OpenReleaseNotes(FindFirmwareFolder(row));
}

void TMainForm::ReadMe1Click()
{
    if (QTreeWidgetItem* row = FirstSelectedRow(*ListView))
        OpenReleaseNotes(FindFirmwareFolder(row));
}

void TMainForm::FlashLEDs1Click()
{
    FlashSelectedLeds();
}

bool TMainForm::ReleaseNotesItemAtCursor(QTreeWidgetItem*& row) const
{
    // Where the pointer is now, not where an event saw it.
    row = nullptr;
    const QWidget* rows = ListView->viewport();
    const QPoint pos = rows->mapFromGlobal(QCursor::pos());
    if (!rows->rect().contains(pos))
        return false;
    const QModelIndex cell = ListView->indexAt(pos);
    if (!cell.isValid() || cell.parent().isValid() || cell.column() != kReleaseNotesColumn)
        return false;
    row = ListView->topLevelItem(cell.row());
    return row != nullptr;
}

void TMainForm::FlashSelectedLeds()
{
    // The check marks decide, not the selection.
    QList<int32_t> channels;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ListView->topLevelItem(i);
        if (DeviceRow::IsChecked(*row))
            channels.append(DeviceRow::Channel(*row));
    }
    // The blink sleeps on this thread without processing messages: the window
    // does not repaint meanwhile, and the wait cursor stands.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The menu that asked for the blink has just closed; without this one
    // repaint its picture would stay on the window until the blink is over.
    window()->repaint();
    devices::BlinkLeds(m_libs, channels, devices::SleepMilliseconds);
}

QString TMainForm::FindFirmwareFolder(QTreeWidgetItem* row) const
{
    if (!row)
        return packages::kUnknown;
    bool isNumber = false;
    const int32_t card = DeviceRow::SubItem(*row, DeviceRow::kCardNumber).toInt(&isNumber);
    // The list always stores a decimal card number; anything else must not reach a device.
    if (!isNumber)
        return packages::kUnknown;
    return packages::FindFirmwareFolder(Libs(), DeviceRow::SubItem(*row, iDrvIndex), card);
}

QString TMainForm::ReadPackageVersion(const QString& folder) const
{
    return packages::ReadPackageVersion(platform::CurrentDirectory(), folder);
}

void TMainForm::OpenReleaseNotes(const QString& folder) const
{
    packages::OpenReleaseNotes(platform::CurrentDirectory(), folder);
}
