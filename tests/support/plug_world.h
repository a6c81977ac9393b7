#pragma once
// A simulated world for device-change tests.

#include <QString>

// One device at start; a second one is plugged in while the file "plugged" exists.
inline QString PlugWorld(const QString& trigger)
{
    return QStringLiteral(R"(
[world]
second_when_file = %1

[card]
name = First device
driver = zmely_usb
card_number = 0
serial = 1001

[second card]
name = First device
driver = zmely_usb
card_number = 0
serial = 1001

[second card]
name = Plugged-in device
driver = zmell_usb
card_number = 1
serial = 2002
)")
        .arg(trigger);
}
