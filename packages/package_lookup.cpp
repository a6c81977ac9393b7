// Which package folder fits a device, its version and its release notes.

#include "app/main_form.h"

QString TMainForm::FindFirmwareFolder(QTreeWidgetItem*) const
{
    return QStringLiteral("unknown");
}

QString TMainForm::ReadPackageVersion(const QString&) const
{
    return QString();
}

void TMainForm::OpenReleaseNotes(const QString&) const {}
