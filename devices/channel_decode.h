#pragma once
// Turning the data items of one CAN channel into the fields of a device row.
// No window here: the rebuild of the list, the tests and the fuzzer share it.

#include "devlibs/device_libs.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace devices {

using TNameBuffer = std::array<char, 65>;        // ciDriverName, ciDeviceName
using TEightByteBuffer = std::array<uint8_t, 8>; // ciProductNumber, ciFirmwareRevision

// Every item of a channel as the library delivered it.
struct TChannelItems {
    int32_t channelOnCard = 0;
    uint32_t hardwareType = 0;
    TEightByteBuffer productNumber{};
    TNameBuffer driverName{};
    TNameBuffer deviceName{};
    int32_t cardNumber = 0;
    int32_t serialNumber = 0;
    TEightByteBuffer firmwareRevision{};
};

// What a listed channel contributes to its row; the new firmware version is
// left to the package lookup.
struct TDeviceRowData {
    int channel = 0;
    QString caption;
    int imageIndex = 0;
    QString cardNumber;
    QString serialNumber;
    QString firmwareVersion;
    QString driverTag;
};

// "zmelyr", "zmely", "zmelf", "zmell", or empty when the name is of no family.
QString DriverFamilyTag(const TNameBuffer& driverName);
// "w3.w2.w0" of the four little-endian 16-bit words.
QString FirmwareVersionText(const TEightByteBuffer& revision);
// The text up to the first zero byte, or all of it, from the 8-bit code page.
QString NameBufferText(const TNameBuffer& name);
// One product is left out of the list whatever else it reports.
bool IsDroppedProduct(const TEightByteBuffer& productNumber);
int HardwareTypeToImageIndex(uint32_t hardwareType);

// The row for a channel, or nothing when the channel gets no row (not a
// card's first channel, the dropped product, no driver family).
std::optional<TDeviceRowData> DecodeChannelItems(const TChannelItems& items, int channel);

// Reads the items of one channel in the order 6, 4, 11, 27, 26, 5, 7, 9 and
// stops as soon as the channel is known to get no row. Buffers are zeroed
// before each call, so an item the library does not deliver reads as 0 or "".
std::optional<TDeviceRowData> ReadDeviceChannel(const TDeviceLibs& libs, int channel);

} // namespace devices
