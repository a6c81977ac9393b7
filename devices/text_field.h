#pragma once
// A device's text as plain text output shows it (zentuflash's lines, the run
// records): its name is 65 bytes of anything from the device.

#include <QString>

namespace devices {

// The text with its control characters escaped, so that it can add no field,
// no line and no terminal command: backslash, tab, line feed and carriage
// return as \\, \t, \n and \r, every other control character as \xHH. Text
// without them is unchanged.
QString TextField(const QString& text);

} // namespace devices
