/*
 * Turns the list of attached devices into text lines, JSON and selections of rows. The listing
 * fills a list of rows, and the other functions read that list without changing it. A selection is
 * a list of flags parallel to the rows, so flag i belongs to row i and the rows must not be
 * reordered between picking and use. Both the "newer" mark in the JSON and the automatic selection
 * rest on the same version comparison, so they agree.
 */
#include "cli/device_table.h"

#include "packages/firmware_folder.h"
#include "packages/version_order.h"

#include <QCoreApplication>
#include <QJsonObject>

TDeviceRows ListAttachedDevices(const TDeviceLibs& libs, const QString& workingDir)
{
    TDeviceRows rows;
    devices::ListDevices(
        libs, workingDir, [](int32_t /*channelCount*/) {},
        [&rows](const devices::TListedDevice& device) { rows.append(device); });
    return rows;
}

bool PackageIsNewer(const devices::TListedDevice& device)
{
    // The comparison may give no order at all; such a row counts as neither newer nor the same, so
    // an automatic selection passes it over.
    const std::optional<int> order = packages::CompareVersions(device.packageVersion, device.row.firmwareVersion);
    return order && *order > 0;
}

bool PackageIsSame(const devices::TListedDevice& device)
{
    const std::optional<int> order = packages::CompareVersions(device.packageVersion, device.row.firmwareVersion);
    return order && *order == 0;
}

QString DeviceLine(const devices::TListedDevice& device)
{
    QStringList fields{device.row.caption, device.row.serialNumber, device.row.firmwareVersion, device.packageVersion,
                       packages::ShownFolderName(device.packageFolder)};
    // Each field is escaped before the join, so a tab inside a caption cannot pass for a column
    // break.
    for (QString& field : fields)
        field = TextField(field);
    return fields.join(QLatin1Char('\t'));
}

namespace {

QJsonValue LastUpdate(const QHash<qlonglong, QJsonObject>& lastUpdates, const QString& serial)
{
    // The history is keyed by number; text that is not a number becomes 0 here and is looked up as
    // such.
    const auto found = lastUpdates.constFind(serial.toLongLong());
    if (found == lastUpdates.cend())
        return QJsonValue();
    // A missing or non-text firmware entry is written as null, so the key is there in each entry
    // that is found.
    const QJsonValue firmware = found->value(QStringLiteral("firmware_after"));
    return QJsonObject{{QStringLiteral("outcome"), found->value(QStringLiteral("outcome"))},
                       {QStringLiteral("time"), found->value(QStringLiteral("outcome_time"))},
                       {QStringLiteral("package_version"), found->value(QStringLiteral("package_version"))},
                       {QStringLiteral("firmware"), firmware.isString() ? firmware : QJsonValue()}};
}

} // namespace

QJsonArray DevicesJson(const TDeviceRows& rows, const QHash<qlonglong, QJsonObject>& lastUpdates)
{
    QJsonArray array;
    for (const devices::TListedDevice& device : rows) {
        array.append(QJsonObject{
            {QStringLiteral("device"), device.row.caption},
            {QStringLiteral("serial"), device.row.serialNumber.toLongLong()},
            {QStringLiteral("card"), device.row.cardNumber.toLongLong()},
            {QStringLiteral("channel"), device.row.channel},
            {QStringLiteral("driver"), device.row.driverTag},
            {QStringLiteral("firmware"), device.row.firmwareVersion},
            {QStringLiteral("package_version"), device.packageVersion},
            {QStringLiteral("package_folder"), packages::ShownFolderName(device.packageFolder)},
            {QStringLiteral("newer"), PackageIsNewer(device)},
            {QStringLiteral("last_update"), LastUpdate(lastUpdates, device.row.serialNumber)},
        });
    }
    return array;
}

QList<bool> SelectNewer(const TDeviceRows& rows, bool reinstall)
{
    // One flag is appended per row, which keeps the list as long as the rows. An order of 0 is
    // taken with reinstall only, a negative one in neither case.
    QList<bool> selected;
    for (const devices::TListedDevice& device : rows)
        selected.append(PackageIsNewer(device) || (reinstall && PackageIsSame(device)));
    return selected;
}

std::optional<QString> SerialNumberError(const QString& serial)
{
    bool isNumber = false;
    serial.toLongLong(&isNumber);
    if (isNumber)
        return std::nullopt;
    return QCoreApplication::translate("zentuflash", "The serial number \"%1\" is not a number.")
        .arg(TextField(serial));
}

std::optional<QString> SelectSerials(const TDeviceRows& rows, const QStringList& serials, bool needPackage,
                                     QList<bool>& selected)
{
    // Whatever the caller had in the list is replaced. After an error some flags may already be
    // set, so the list is of use only when nothing is returned.
    selected = QList<bool>(rows.size(), false);
    for (const QString& serial : serials) {
        if (std::optional<QString> error = SerialNumberError(serial))
            return error;
        // Serials are compared as numbers, so "00123" picks the device listed as "123".
        const qlonglong wanted = serial.toLongLong();
        bool found = false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].row.serialNumber.toLongLong() != wanted)
                continue;
            if (needPackage && rows[i].packageFolder == packages::kUnknown)
                return QCoreApplication::translate(
                           "zentuflash", "No package in this folder fits the device with serial number %1 (%2).")
                    .arg(serial, rows[i].row.caption);
            // The search goes on after a match: every row with this serial is picked, and a serial
            // given twice just sets the same flag again.
            selected[i] = true;
            found = true;
        }
        if (!found)
            return QCoreApplication::translate("zentuflash", "No device with serial number %1 is attached.")
                .arg(serial);
    }
    return std::nullopt;
}
