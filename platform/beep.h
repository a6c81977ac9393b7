#pragma once
// Tones: Beep plays a tone to its end before it returns.

#include <cstdint>
#include <functional>

namespace platform {

void Beep(uint32_t frequencyHz, uint32_t durationMs);

// Tests record tones instead of playing them; an empty function plays again.
using BeepRecorder = std::function<void(uint32_t frequencyHz, uint32_t durationMs)>;
void SetBeepRecorder(BeepRecorder recorder);

} // namespace platform
