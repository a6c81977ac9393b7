#pragma once
// The per-OS tone player behind platform::Beep.

#include <cstdint>

namespace platform {
void PlayTone(uint32_t frequencyHz, uint32_t durationMs);
}
