// Tones through ALSA's default device. No sound device: silent, at once.

#include "platform/beep_backend.h"
#include "platform/tone_synth.h"

#include <alsa/asoundlib.h>

#include <mutex>

namespace platform {

namespace {

constexpr unsigned kSampleRate = 48000;
constexpr unsigned kLatencyUs = 100000;

// ALSA reports a missing device on standard error by itself; a machine without
// sound is normal here, so it stays quiet.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void PlayTone(uint32_t frequencyHz, uint32_t durationMs)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&QuietAlsaErrors); });

    const std::vector<int16_t> samples = SynthesiseTone(frequencyHz, durationMs, kSampleRate);
    if (samples.empty())
        return;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1, kLatencyUs) ==
        0) {
        const int16_t* next = samples.data();
        snd_pcm_uframes_t left = samples.size();
        while (left > 0) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm, next, left);
            if (written < 0)
                written = snd_pcm_recover(pcm, int(written), 1);
            if (written < 0)
                break;
            next += written;
            left -= snd_pcm_uframes_t(written);
        }
        // The tone is heard to its end before Beep returns.
        snd_pcm_drain(pcm);
    }
    snd_pcm_close(pcm);
}

} // namespace platform
