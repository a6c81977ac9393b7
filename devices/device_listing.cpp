#include "devices/device_listing.h"

#include "packages/firmware_folder.h"

namespace devices {

void ListDevices(const TDeviceLibs& libs, const QString& workingDir, const TListingBegins& begins,
                 const TDeviceListed& listed)
{
    libs.busUnloadLibrary();
    libs.busInitializeLibrary();
    int32_t channelCount = 0;
    libs.busGetNumberOfChannels(&channelCount);
    begins(channelCount);
    for (int channel = 0; channel < channelCount; ++channel) {
        std::optional<TDeviceRowData> row = ReadDeviceChannel(libs, channel);
        if (!row)
            continue;
        TListedDevice device;
        device.row = std::move(*row);
        // The card number as the row shows it, which is what the lookup of a
        // shown row reads back. In the working directory itself the family
        // decides which package applies.
        try {
            device.packageFolder =
                packages::FindFirmwareFolder(libs, device.row.driverTag, device.row.cardNumber.toInt());
            device.packageVersion =
                packages::PackageVersionForFolder(workingDir, device.packageFolder, device.row.driverTag);
        } catch (...) {
            // The device is attached whatever its package: its row stays, without
            // a version, and the error still ends the listing.
            device.packageFolder = packages::kUnknown;
            device.packageVersion.clear();
            listed(device);
            throw;
        }
        listed(device);
    }
}

} // namespace devices
