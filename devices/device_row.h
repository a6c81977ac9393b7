#pragma once
// A row of the device list: caption and picture in column 0, sub-items 0 to 4
// in columns 1 to 5, and the driver family tag (sub-item 5) and the channel
// index kept with the row but never shown.

#include <QString>
#include <Qt>

class QTreeWidget;
class QTreeWidgetItem;

namespace DeviceRow {

constexpr int kSubItemCount = 6;
constexpr int kCardNumber = 0;
constexpr int kSerial = 1;
constexpr int kFirmwareVersion = 2;
constexpr int kNewFirmwareVersion = 3;
constexpr int kReleaseNotes = 4;
constexpr int kDriverTag = 5;

constexpr int kChannelRole = Qt::UserRole;
constexpr int kDriverTagRole = Qt::UserRole + 1;
constexpr int kPackageFolderRole = Qt::UserRole + 2;

// Sub-item index, as the rest of the program counts them.
QString SubItem(const QTreeWidgetItem& row, int index);
void SetSubItem(QTreeWidgetItem& row, int index, const QString& text);

// Where the listing found the row's package ("mzentu", ...), kept for the run record.
QString PackageFolder(const QTreeWidgetItem& row);
void SetPackageFolder(QTreeWidgetItem& row, const QString& folder);

int Channel(const QTreeWidgetItem& row);
void SetChannel(QTreeWidgetItem& row, int channel);

bool IsChecked(const QTreeWidgetItem& row);
void SetChecked(QTreeWidgetItem& row, bool checked);
bool AnyChecked(const QTreeWidget& list);

} // namespace DeviceRow
