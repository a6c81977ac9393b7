#pragma once
// The nine pictures of the device list, indices 0 to 8 as HardwareTypeToImageIndex gives them.

#include <QIcon>
#include <QList>
#include <QString>

namespace devices {

constexpr int kDevicePictureCount = 9;

// Resource path of picture index (0 to 8).
QString DevicePicturePath(int index);

// Every picture rendered at the sizes a list row needs on normal and high-DPI
// screens, so they show without the SVG icon engine plugin.
QList<QIcon> LoadDevicePictures();

} // namespace devices
