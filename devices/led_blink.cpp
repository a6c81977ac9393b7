#include "devices/led_blink.h"

#include <chrono>
#include <thread>

namespace devices {

void SleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void BlinkLeds(const TDeviceLibs& libs, const QList<int32_t>& channels, const TSleepFunction& sleep)
{
    libs.busInitializeLibrary();
    for (const int32_t channel : channels) {
        // The handle goes to the LED calls and to busClose as it came, even when
        // it is an error code: the library decides what a bad handle does.
        const int32_t handle = libs.busOpenChannel(channel, kLedOpenFlags);
        for (int cycle = 0; cycle < kLedBlinkCycles; ++cycle) {
            libs.busFlashLeds(handle, kLedOn, kLedTimeout);
            sleep(kLedWaitMs);
            libs.busFlashLeds(handle, kLedOff, kLedTimeout);
            sleep(kLedWaitMs);
        }
        libs.busClose(handle);
    }
    libs.busUnloadLibrary();
}

} // namespace devices
