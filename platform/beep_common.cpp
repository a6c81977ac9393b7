/*
 * Sends a tone to the recorder if one is set, otherwise to the platform's PlayTone. The recorder
 * is one process-wide object, created on first use.
 */
#include "platform/beep.h"

#include "platform/beep_backend.h"

#include <utility>

namespace platform {

namespace {
BeepRecorder& Recorder()
{
    static BeepRecorder recorder;
    return recorder;
}
} // namespace

void SetBeepRecorder(BeepRecorder recorder)
{
    Recorder() = std::move(recorder);
}

void Beep(uint32_t frequencyHz, uint32_t durationMs)
{
    if (Recorder()) {
        Recorder()(frequencyHz, durationMs);
        return;
    }
    PlayTone(frequencyHz, durationMs);
}

} // namespace platform
