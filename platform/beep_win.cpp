/*
 * Plays the tone through the Windows Beep function, which returns when it ends.
 */
#include "platform/beep_backend.h"

#include <windows.h>

namespace platform {
void PlayTone(uint32_t frequencyHz, uint32_t durationMs)
{
    ::Beep(frequencyHz, durationMs);
}
} // namespace platform
