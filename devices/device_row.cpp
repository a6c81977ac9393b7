/*
 * Maps the program's sub-item numbers and hidden values onto a tree row. Shown sub-items are
 * column texts, while the driver tag, package folder and channel are data roles on column 0.
 * Readers and setters must use the same role or column shift, or a value written is not found
 * again.
 */
#include "devices/device_row.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace DeviceRow {

QString SubItem(const QTreeWidgetItem& row, int index)
{
    if (index == kDriverTag)
        return row.data(0, kDriverTagRole).toString();
    if (index < 0 || index > kDriverTag)
        return QString();
    // Column 0 holds the caption, so sub-item 0 is in column 1 and sub-item 4 in column 5.
    return row.text(index + 1);
}

void SetSubItem(QTreeWidgetItem& row, int index, const QString& text)
{
    if (index == kDriverTag)
        row.setData(0, kDriverTagRole, text);
    else if (index >= 0 && index < kDriverTag)
        row.setText(index + 1, text);
}

QString PackageFolder(const QTreeWidgetItem& row)
{
    return row.data(0, kPackageFolderRole).toString();
}

void SetPackageFolder(QTreeWidgetItem& row, const QString& folder)
{
    row.setData(0, kPackageFolderRole, folder);
}

int Channel(const QTreeWidgetItem& row)
{
    // A row whose channel was never set reads as 0, the same as the first channel.
    return row.data(0, kChannelRole).toInt();
}

void SetChannel(QTreeWidgetItem& row, int channel)
{
    row.setData(0, kChannelRole, channel);
}

bool IsChecked(const QTreeWidgetItem& row)
{
    // A partially checked box counts as unchecked.
    return row.checkState(0) == Qt::Checked;
}

void SetChecked(QTreeWidgetItem& row, bool checked)
{
    row.setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

bool AnyChecked(const QTreeWidget& list)
{
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (IsChecked(*list.topLevelItem(i)))
            return true;
    }
    return false;
}

} // namespace DeviceRow
