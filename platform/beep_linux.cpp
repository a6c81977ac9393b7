#include "platform/beep_backend.h"

namespace platform {
// Placeholder until the ALSA player lands: silent.
void PlayTone(uint32_t, uint32_t) {}
} // namespace platform
