/*
 * Turns the raw items of a CAN channel into the texts and numbers of a device row.
 * ReadDeviceChannel fetches the items one at a time, leaves at the first one that rules the
 * channel out, and hands a full set to DecodeChannelItems. That function makes the same three
 * tests itself, so items that did not come through ReadDeviceChannel are filtered alike; a change
 * to one set of tests belongs in the other too. Nothing is kept between calls.
 */
#include "devices/channel_decode.h"

#include <cstring>

namespace devices {

namespace {

constexpr uint32_t kDroppedProduct = 0x30005679;

uint32_t LittleEndian32(const uint8_t* bytes)
{
    // Built byte by byte, so neither the host's byte order nor the buffer's alignment matters: 79
    // 56 00 30 gives 0x30005679. The casts come before the shifts to keep the top byte out of a
    // signed int's sign bit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

unsigned LittleEndian16(const uint8_t* bytes)
{
    return unsigned(bytes[0]) | unsigned(bytes[1]) << 8;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Compares at most prefix's length and stops at the name's terminating zero,
// which never equals a letter of the prefix: a shorter name never matches.
bool StartsWithIgnoringAsciiCase(const TNameBuffer& name, const char* prefix)
{
    // Only the name's letters are folded, so the prefix has to be given in lower case.
    for (size_t i = 0; prefix[i] != '\0'; ++i) {
        if (i >= name.size() || name[i] == '\0' || AsciiLower(name[i]) != prefix[i])
            return false;
    }
    return true;
}

// Reads one item into a zeroed buffer; the library's status is not examined.
template <typename T> void ReadItem(const TDeviceLibs& libs, int channel, ZelChannelItem item, T& value)
{
    value = T{};
    libs.busGetChannelData(channel, item, &value, uint32_t(sizeof(T)));
}

} // namespace

QString DriverFamilyTag(const TNameBuffer& driverName)
{
    // Must come before the "zmely" test, which also matches these names. This test is
    // case-sensitive: "ZMELYR" falls through and is tagged "zmely".
    if (std::memcmp(driverName.data(), "zmelyr", 6) == 0)
        return QStringLiteral("zmelyr");
    if (StartsWithIgnoringAsciiCase(driverName, "zmely"))
        return QStringLiteral("zmely");
    if (StartsWithIgnoringAsciiCase(driverName, "zmelf"))
        return QStringLiteral("zmelf");
    if (StartsWithIgnoringAsciiCase(driverName, "zmell"))
        return QStringLiteral("zmell");
    return QString();
}

QString FirmwareVersionText(const TEightByteBuffer& revision)
{
    // Bytes 2 and 3 are not shown. For example, 05 00 00 00 02 00 14 00 gives w0 = 5, w2 = 2, w3 =
    // 20, hence "20.2.5".
    const unsigned w0 = LittleEndian16(&revision[0]);
    const unsigned w2 = LittleEndian16(&revision[4]);
    const unsigned w3 = LittleEndian16(&revision[6]);
    return QStringLiteral("%1.%2.%3").arg(w3).arg(w2).arg(w0);
}

QString NameBufferText(const TNameBuffer& name)
{
    const void* zero = std::memchr(name.data(), '\0', name.size());
    const qsizetype length = zero ? static_cast<const char*>(zero) - name.data() : qsizetype(name.size());
    return QString::fromLocal8Bit(name.data(), length);
}

bool IsDroppedProduct(const TEightByteBuffer& productNumber)
{
    return LittleEndian32(productNumber.data()) == kDroppedProduct;
}

int HardwareTypeToImageIndex(uint32_t hardwareType)
{
    switch (hardwareType) {
    case 48:
    case 68:
    case 80: return 1;
    case 54:
    case 56:
    case 60: return 2;
    case 58:
    case 64:
    case 70: return 3;
    case 50: return 4;
    case 62: return 5;
    case 72:
    case 74:
    case 78:
    case 82:
    case 84: return 6;
    case 76: return 7;
    case 86: return 8;
    // An unlisted type does not cost the channel its row; it just gets image 0.
    default: return 0;
    }
}

std::optional<TDeviceRowData> DecodeChannelItems(const TChannelItems& items, int channel)
{
    if (items.channelOnCard != 0 || IsDroppedProduct(items.productNumber))
        return std::nullopt;
    TDeviceRowData row;
    row.driverTag = DriverFamilyTag(items.driverName);
    if (row.driverTag.isEmpty())
        return std::nullopt;
    row.channel = channel;
    row.caption = NameBufferText(items.deviceName);
    row.imageIndex = HardwareTypeToImageIndex(items.hardwareType);
    row.cardNumber = QString::number(items.cardNumber);
    row.serialNumber = QString::number(items.serialNumber);
    row.firmwareVersion = FirmwareVersionText(items.firmwareRevision);
    return row;
}

std::optional<TDeviceRowData> ReadDeviceChannel(const TDeviceLibs& libs, int channel)
{
    TChannelItems items;
    ReadItem(libs, channel, ciChannelOnCard, items.channelOnCard);
    // An undelivered item reads as 0 and passes here as a first channel; if the driver name is
    // missing as well, the family test below still drops it.
    if (items.channelOnCard != 0)
        return std::nullopt;
    ReadItem(libs, channel, ciHardwareType, items.hardwareType);
    ReadItem(libs, channel, ciProductNumber, items.productNumber);
    if (IsDroppedProduct(items.productNumber))
        return std::nullopt;
    ReadItem(libs, channel, ciDriverName, items.driverName);
    if (DriverFamilyTag(items.driverName).isEmpty())
        return std::nullopt;
    ReadItem(libs, channel, ciDeviceName, items.deviceName);
    ReadItem(libs, channel, ciCardNumber, items.cardNumber);
    ReadItem(libs, channel, ciSerialNumber, items.serialNumber);
    ReadItem(libs, channel, ciFirmwareRevision, items.firmwareRevision);
    return DecodeChannelItems(items, channel);
}

} // namespace devices
