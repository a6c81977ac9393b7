#pragma once
// The attached devices as the wizard lists them, printed for a terminal or a
// script, and the rows a command picks from them.

#include "devices/device_listing.h"
#include "devices/text_field.h"
#include "devlibs/device_libs.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

using TDeviceRows = QList<devices::TListedDevice>;

// Every row the wizard's list would show, in its order.
TDeviceRows ListAttachedDevices(const TDeviceLibs& libs, const QString& workingDir);

// The row's package would install a newer version than the device runs.
bool PackageIsNewer(const devices::TListedDevice& device);
// ... or the same version.
bool PackageIsSame(const devices::TListedDevice& device);

// A text field of the text output, its control characters escaped
// (devices/text_field.h).
using devices::TextField;

// One line per row, the fields separated by tabs: device, serial, running
// firmware, the version the package would install, the package folder; each
// field as TextField gives it.
QString DeviceLine(const devices::TListedDevice& device);
// lastUpdates: the newest history entry with an outcome, by serial
// (update::LastOutcomes); each device's "last_update" is null without one.
QJsonArray DevicesJson(const TDeviceRows& rows, const QHash<qlonglong, QJsonObject>& lastUpdates = {});

// The rows "--all" takes: those with a newer package, and with reinstall
// those with the same version too. Never one with an older package.
QList<bool> SelectNewer(const TDeviceRows& rows, bool reinstall);
// The error for a serial number that is not a number (the same for every
// command that takes one); nothing when it is one.
std::optional<QString> SerialNumberError(const QString& serial);

// The rows of the serial numbers given, whatever the versions. Gives the
// error that stops the command before it touches a device: a serial that is
// not a number, not attached, or (needPackage) whose device no package fits.
std::optional<QString> SelectSerials(const TDeviceRows& rows, const QStringList& serials, bool needPackage,
                                     QList<bool>& selected);
