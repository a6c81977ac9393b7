// Feeds arbitrary channel items to the decoder, directly and through a library
// table that serves them, and checks that both agree and that every field
// keeps to its form. Input: the eight items in read order (4, 4, 8, 65, 65, 4,
// 4, 8 bytes, names need no zero byte), then one byte whose bits mark items
// the library does not deliver; short input is padded with zeros.

#include "devices/channel_decode.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace devices;

namespace {

// Read order of the items; bit k of the last input byte stands for kItems[k].
constexpr int32_t kItems[] = {ciChannelOnCard, ciHardwareType, ciProductNumber, ciDriverName,
                              ciDeviceName,    ciCardNumber,   ciSerialNumber,  ciFirmwareRevision};

TChannelItems g_items;
uint8_t g_undelivered = 0;
int g_calls = 0;
int32_t g_lastItemIndex = -1;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int ItemIndex(int32_t item)
{
    for (int i = 0; i < 8; ++i) {
        if (kItems[i] == item)
            return i;
    }
    return -1;
}

void* ItemAddress(TChannelItems& items, int index, uint32_t& size)
{
    switch (index) {
    case 0: size = 4; return &items.channelOnCard;
    case 1: size = 4; return &items.hardwareType;
    case 2: size = 8; return items.productNumber.data();
    case 3: size = 65; return items.driverName.data();
    case 4: size = 65; return items.deviceName.data();
    case 5: size = 4; return &items.cardNumber;
    case 6: size = 4; return &items.serialNumber;
    default: size = 8; return items.firmwareRevision.data();
    }
}

int32_t ZEL_API ServeChannelData(int32_t channel, int32_t item, void* buffer, uint32_t size)
{
    const int index = ItemIndex(item);
    Check(channel == 3 && index >= 0);
    Check(index > g_lastItemIndex); // items are read in order, each once
    g_lastItemIndex = index;
    ++g_calls;
    uint32_t itemSize = 0;
    const void* value = ItemAddress(g_items, index, itemSize);
    Check(size == itemSize);
    if (g_undelivered & (1u << index))
        return -1;
    std::memcpy(buffer, value, size);
    return 0;
}

bool SameRow(const std::optional<TDeviceRowData>& a, const std::optional<TDeviceRowData>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->channel == b->channel && a->caption == b->caption && a->imageIndex == b->imageIndex &&
                  a->cardNumber == b->cardNumber && a->serialNumber == b->serialNumber &&
                  a->firmwareVersion == b->firmwareVersion && a->driverTag == b->driverTag);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t input[163] = {};
    std::memcpy(input, data, size < sizeof(input) ? size : sizeof(input));
    g_items = TChannelItems{};
    size_t offset = 0;
    for (int index = 0; index < 8; ++index) {
        uint32_t itemSize = 0;
        void* address = ItemAddress(g_items, index, itemSize);
        std::memcpy(address, input + offset, itemSize);
        offset += itemSize;
    }
    g_undelivered = input[offset];
    g_calls = 0;
    g_lastItemIndex = -1;

    // What the rebuild should see: undelivered items read as zero.
    TChannelItems seen = g_items;
    for (int index = 0; index < 8; ++index) {
        if (g_undelivered & (1u << index)) {
            uint32_t itemSize = 0;
            void* address = ItemAddress(seen, index, itemSize);
            std::memset(address, 0, itemSize);
        }
    }
    const std::optional<TDeviceRowData> decoded = DecodeChannelItems(seen, 3);

    TDeviceLibs libs;
    libs.busGetChannelData = &ServeChannelData;
    const std::optional<TDeviceRowData> read = ReadDeviceChannel(libs, 3);
    Check(SameRow(decoded, read));
    Check(!read || g_calls == 8);

    if (decoded) {
        static const QStringList kTags = {"zmelyr", "zmely", "zmelf", "zmell"};
        static const QRegularExpression kVersion(QStringLiteral("^\\d{1,5}\\.\\d{1,5}\\.\\d{1,5}$"));
        static const QRegularExpression kInteger(QStringLiteral("^-?\\d{1,10}$"));
        Check(kTags.contains(decoded->driverTag));
        Check(decoded->imageIndex >= 0 && decoded->imageIndex <= 8);
        Check(kVersion.match(decoded->firmwareVersion).hasMatch());
        Check(kInteger.match(decoded->cardNumber).hasMatch() && kInteger.match(decoded->serialNumber).hasMatch());
        Check(decoded->caption.size() <= 65 * 2); // at most two UTF-16 units per byte
        Check(!decoded->caption.contains(QChar(0)));
    }
    return 0;
}
