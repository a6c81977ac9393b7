#pragma once
// The CAN interface library (zelbus32): enumerate channels, read their data, blink LEDs.

#include "devlibs/zel_api.h"

// Channel data items read by the program.
enum ZelChannelItem : int32_t {
    ciHardwareType = 4,     // 4 bytes, unsigned hardware type code
    ciCardNumber = 5,       // 4 bytes
    ciChannelOnCard = 6,    // 4 bytes, 0 for a card's first channel
    ciSerialNumber = 7,     // 4 bytes
    ciFirmwareRevision = 9, // 8 bytes, four little-endian 16-bit words
    ciProductNumber = 11,   // 8 bytes
    ciDeviceName = 26,      // 65 bytes, 8-bit text
    ciDriverName = 27,      // 65 bytes, 8-bit text
};

ZEL_DECL(int32_t) busInitializeLibrary(void);
ZEL_DECL(int32_t) busUnloadLibrary(void);
ZEL_DECL(int32_t) busGetNumberOfChannels(int32_t* count);
ZEL_DECL(int32_t) busGetChannelData(int32_t channel, int32_t item, void* buffer, uint32_t size);
ZEL_DECL(int32_t) busOpenChannel(int32_t channel, int32_t flags);
ZEL_DECL(int32_t) busFlashLeds(int32_t handle, int32_t action, int32_t timeout);
ZEL_DECL(int32_t) busClose(int32_t handle);
