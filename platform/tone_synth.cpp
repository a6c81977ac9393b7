/*
 * Computes a sine wave sample by sample, scaled by an envelope that rises at the start and falls
 * at the end.
 */
#include "platform/tone_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

std::vector<int16_t> SynthesiseTone(uint32_t frequencyHz, uint32_t durationMs, uint32_t sampleRate)
{
    // The product needs 64 bits: 48000 Hz for 100000 ms is 4.8e9 before the division.
    const size_t count = static_cast<size_t>(uint64_t(sampleRate) * durationMs / 1000);
    std::vector<int16_t> samples(count);
    if (count == 0)
        return samples;
    // At 48000 Hz the fade is 240 samples; a 10 ms tone has 480, so it gets 160.
    const size_t fade = std::min<size_t>(uint64_t(sampleRate) * kToneFadeMs / 1000, count / 3);
    const double step = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    const double peak = kToneAmplitude * 32767.0;
    for (size_t i = 0; i < count; ++i) {
        // Raised-cosine envelope: 0 at the first and the last sample.
        double gain = 1.0;
        const size_t fromEnd = count - 1 - i;
        const size_t edge = std::min(i, fromEnd);
        // Below three samples fade is 0, so this never divides by zero.
        if (edge < fade)
            gain = 0.5 - 0.5 * std::cos(std::numbers::pi * double(edge) / double(fade));
        samples[i] = static_cast<int16_t>(std::lround(peak * gain * std::sin(step * double(i))));
    }
    return samples;
}

} // namespace platform
