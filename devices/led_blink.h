#pragma once
// Blinking the LEDs of devices, one after another, so the user can tell which
// physical device a row of the list stands for. No window here.

#include "devlibs/device_libs.h"

#include <QList>

#include <cstdint>
#include <functional>

namespace devices {

constexpr int kLedBlinkCycles = 5;
constexpr int32_t kLedOn = 0; // LED action codes, alternated
constexpr int32_t kLedOff = 1;
constexpr int32_t kLedTimeout = 300; // passed on every LED call
constexpr int kLedWaitMs = 300;      // after every LED call
constexpr int32_t kLedOpenFlags = 0;

using TSleepFunction = std::function<void(int milliseconds)>;

// Blocks the calling thread for the given time, messages unprocessed.
void SleepMilliseconds(int milliseconds);

// Initialises the library, blinks the device of each channel in turn (open,
// five on/off pairs each followed by a wait, close) and unloads the library.
// No status result is looked at: a failing call does not shorten the blink.
void BlinkLeds(const TDeviceLibs& libs, const QList<int32_t>& channels, const TSleepFunction& sleep);

} // namespace devices
