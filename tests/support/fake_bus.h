#pragma once
// A CAN interface library in the test process, for the tests of the list
// rebuild, the window and the LED blink: channels given as plain data, every
// call recorded, and a hook that runs inside each call (to look at the cursor
// or to make a call fail with an error).

#include "devlibs/device_libs.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstring>
#include <functional>

struct TFakeChannel {
    int32_t channelOnCard = 0;
    uint32_t hardwareType = 0;
    QByteArray productNumber;
    QByteArray driverName = "zmely_usb";
    QByteArray deviceName = "Fake device";
    int32_t cardNumber = 0;
    int32_t serialNumber = 0;
    QByteArray firmwareRevision;
    QSet<int> undelivered; // items the library leaves untouched
};

struct TFakeDataCall {
    int channel = 0;
    int item = 0;
    uint32_t size = 0;
    bool bufferWasZero = false;
};

namespace FakeBus {

inline QList<TFakeChannel> channels;
inline QStringList calls;              // every call by name, in order
inline QList<TFakeDataCall> dataCalls; // the busGetChannelData calls, in order
inline std::function<void(const QString& call)> onCall;

inline void Reset()
{
    channels.clear();
    calls.clear();
    dataCalls.clear();
    onCall = nullptr;
}

inline void Record(const QString& call)
{
    calls.append(call);
    if (onCall)
        onCall(call);
}

inline int32_t ZEL_API Initialize()
{
    Record(QStringLiteral("busInitializeLibrary"));
    return 0;
}

inline int32_t ZEL_API Unload()
{
    Record(QStringLiteral("busUnloadLibrary"));
    return 0;
}

inline int32_t ZEL_API ChannelCount(int32_t* count)
{
    Record(QStringLiteral("busGetNumberOfChannels"));
    *count = int32_t(channels.size());
    return 0;
}

inline void Put(void* buffer, uint32_t size, const void* value, size_t valueSize)
{
    std::memcpy(buffer, value, std::min<size_t>(size, valueSize));
}

inline int32_t ZEL_API ChannelData(int32_t channel, int32_t item, void* buffer, uint32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    dataCalls.append({channel, item, size, std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; })});
    Record(QStringLiteral("busGetChannelData %1 %2").arg(channel).arg(item));
    if (channel < 0 || channel >= channels.size())
        return -1;
    const TFakeChannel& c = channels[channel];
    if (c.undelivered.contains(item))
        return -1;
    switch (item) {
    case ciChannelOnCard: Put(buffer, size, &c.channelOnCard, 4); break;
    case ciHardwareType: Put(buffer, size, &c.hardwareType, 4); break;
    case ciCardNumber: Put(buffer, size, &c.cardNumber, 4); break;
    case ciSerialNumber: Put(buffer, size, &c.serialNumber, 4); break;
    case ciProductNumber: Put(buffer, size, c.productNumber.constData(), c.productNumber.size()); break;
    case ciFirmwareRevision: Put(buffer, size, c.firmwareRevision.constData(), c.firmwareRevision.size()); break;
    case ciDriverName: Put(buffer, size, c.driverName.constData(), c.driverName.size()); break;
    case ciDeviceName: Put(buffer, size, c.deviceName.constData(), c.deviceName.size()); break;
    default: return -1;
    }
    return 0;
}

// A channel that delivers no item at all: no row is built from it.
inline TFakeChannel SilentChannel()
{
    TFakeChannel channel;
    channel.undelivered = {ciChannelOnCard, ciHardwareType, ciProductNumber, ciDriverName,
                           ciDeviceName,    ciCardNumber,   ciSerialNumber,  ciFirmwareRevision};
    return channel;
}

inline TDeviceLibs Libs()
{
    TDeviceLibs libs;
    libs.busInitializeLibrary = &Initialize;
    libs.busUnloadLibrary = &Unload;
    libs.busGetNumberOfChannels = &ChannelCount;
    libs.busGetChannelData = &ChannelData;
    return libs;
}

// Item codes of the busGetChannelData calls for one channel, in order.
inline QList<int> ItemsRead(int channel)
{
    QList<int> items;
    for (const TFakeDataCall& call : dataCalls) {
        if (call.channel == channel)
            items.append(call.item);
    }
    return items;
}

} // namespace FakeBus
