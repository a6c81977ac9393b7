/*
 * Turns the SVG resources of the device list into icons drawn in advance. LoadDevicePictures walks
 * the indices, gets each resource path from DevicePicturePath and paints the drawing once per
 * size, so the returned list has the same order as kPictureFiles.
 */
#include "devices/device_pictures.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace devices {

namespace {

// The position is the picture index, so reordering entries changes which picture a hardware type
// gets.
const char* const kPictureFiles[kDevicePictureCount] = {
    "device_board.svg",    // 0: circuit board, also any unknown hardware type
    "device_logo.svg",     // 1
    "device_logo_can.svg", // 2
    "device_cable.svg",    // 3
    "device_module.svg",   // 4
    "device_logo_pro.svg", // 5
    "device_box.svg",      // 6
    "device_pci_card.svg", // 7
    "device_handheld.svg", // 8
};

// 16 px at 100 %, 125 %, 150 %, 200 %, 300 % and 400 %.
const int kRenderSizes[] = {16, 20, 24, 32, 48, 64};

} // namespace

QString DevicePicturePath(int index)
{
    // An index out of range, -1 or 9 for instance, falls back to the circuit board instead of
    // reading past the table.
    if (index < 0 || index >= kDevicePictureCount)
        index = 0;
    return QStringLiteral(":/devices/") + QLatin1String(kPictureFiles[index]);
}

QList<QIcon> LoadDevicePictures()
{
    QList<QIcon> pictures;
    for (int index = 0; index < kDevicePictureCount; ++index) {
        QSvgRenderer renderer(DevicePicturePath(index));
        QIcon icon;
        for (int size : kRenderSizes) {
            QPixmap pixmap(size, size);
            // A new pixmap holds undefined pixels; without the fill they would show around the
            // drawing.
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            // The painter has to let go of the pixmap before the icon takes it.
            painter.end();
            icon.addPixmap(pixmap);
        }
        pictures.append(icon);
    }
    return pictures;
}

} // namespace devices
