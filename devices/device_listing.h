#pragma once
// The device list's library work without a list control: every attached
// device as a row's fields, with the package folder that fits it and the
// version that package would install. The wizard fills its list from it; a
// program without a window prints the same rows.

#include "devices/channel_decode.h"
#include "devlibs/device_libs.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace devices {

struct TListedDevice {
    TDeviceRowData row;     // the channel's fields, and its index
    QString packageFolder;  // "currentdir", "mzentu", "pcie", "tarn", "tarnv2" or "unknown"
    QString packageVersion; // what that package would install; empty when none is known
};

// Called once the channel count is known, before the first channel is read.
using TListingBegins = std::function<void(int32_t channelCount)>;
// Called for every device, in channel order.
using TDeviceListed = std::function<void(const TListedDevice& device)>;

// Unloads and initialises the CAN interface library, asks for the channel
// count, then reads every channel and, for every channel that makes a row,
// asks the family's flashing library which package in workingDir fits the
// device and reads that package's version. An error of a callback or of a
// library call ends the listing and passes to the caller; the rows listed
// before it have been handed over, and so has the device whose package lookup
// failed, without a package version.
void ListDevices(const TDeviceLibs& libs, const QString& workingDir, const TListingBegins& begins,
                 const TDeviceListed& listed);

} // namespace devices
