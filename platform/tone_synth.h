#pragma once
// A sine tone as 16-bit samples, faded in and out so that it starts and ends
// without a click.

#include <cstdint>
#include <vector>

namespace platform {

inline constexpr double kToneAmplitude = 0.5; // of full scale: clear, not harsh
inline constexpr uint32_t kToneFadeMs = 5;

// sampleRate * durationMs / 1000 mono samples. The fades take kToneFadeMs each,
// at most a third of the tone.
std::vector<int16_t> SynthesiseTone(uint32_t frequencyHz, uint32_t durationMs, uint32_t sampleRate);

} // namespace platform
