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

QString TextField(const QString& text)
{
    QString field;
    field.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': field += QLatin1String("\\\\"); break;
        case '\t': field += QLatin1String("\\t"); break;
        case '\n': field += QLatin1String("\\n"); break;
        case '\r': field += QLatin1String("\\r"); break;
        default:
            // C0, DEL and C1: every control character is at most U+009F.
            if (c.category() == QChar::Other_Control)
                field += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                field += c;
        }
    }
    return field;
}

bool PackageIsNewer(const devices::TListedDevice& device)
{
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
    for (QString& field : fields)
        field = TextField(field);
    return fields.join(QLatin1Char('\t'));
}

QJsonArray DevicesJson(const TDeviceRows& rows)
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
        });
    }
    return array;
}

QList<bool> SelectNewer(const TDeviceRows& rows, bool reinstall)
{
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
    selected = QList<bool>(rows.size(), false);
    for (const QString& serial : serials) {
        if (std::optional<QString> error = SerialNumberError(serial))
            return error;
        const qlonglong wanted = serial.toLongLong();
        bool found = false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].row.serialNumber.toLongLong() != wanted)
                continue;
            if (needPackage && rows[i].packageFolder == packages::kUnknown)
                return QCoreApplication::translate(
                           "zentuflash", "No package in this folder fits the device with serial number %1 (%2).")
                    .arg(serial, rows[i].row.caption);
            selected[i] = true;
            found = true;
        }
        if (!found)
            return QCoreApplication::translate("zentuflash", "No device with serial number %1 is attached.")
                .arg(serial);
    }
    return std::nullopt;
}
