#pragma once
// The attached devices as the wizard lists them, printed for a terminal or a
// script, and the rows a command picks from them.

#include "devices/device_listing.h"
#include "devlibs/device_libs.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

using TDeviceRows = QList<devices::TListedDevice>;

// Every row the wizard's list would show, in its order.
TDeviceRows ListAttachedDevices(const TDeviceLibs& libs, const QString& workingDir);

// The package folder as the user sees it: "." for the folder itself, empty
// when no package fits.
QString ShownPackageFolder(const QString& folder);
// The row's package would install a newer version than the device runs.
bool PackageIsNewer(const devices::TListedDevice& device);
// ... or the same version.
bool PackageIsSame(const devices::TListedDevice& device);

// One line per row, the fields separated by tabs: device, serial, running
// firmware, the version the package would install, the package folder.
QString DeviceLine(const devices::TListedDevice& device);
QJsonArray DevicesJson(const TDeviceRows& rows);

// The rows "--all" takes: those with a newer package, and with reinstall
// those with the same version too. Never one with an older package.
QList<bool> SelectNewer(const TDeviceRows& rows, bool reinstall);
// The rows of the serial numbers given, whatever the versions. Gives the
// error that stops the command before it touches a device: a serial that is
// not a number, not attached, or (needPackage) whose device no package fits.
std::optional<QString> SelectSerials(const TDeviceRows& rows, const QStringList& serials, bool needPackage,
                                     QList<bool>& selected);
