// The window's side of the package lookup: read the row, call the plain functions.

#include "app/main_form.h"
#include "devices/device_row.h"
#include "packages/firmware_folder.h"
#include "platform/working_dir.h"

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

QString TMainForm::ReadPackageVersion(const QString& folder, const QString& tag) const
{
    return packages::PackageVersionForFolder(platform::CurrentDirectory(), folder, tag);
}

void TMainForm::OpenReleaseNotes(const QString& folder) const
{
    packages::OpenReleaseNotes(platform::CurrentDirectory(), folder);
}
