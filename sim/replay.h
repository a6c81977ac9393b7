#pragma once
// Replay: the three libraries answer from a recording (devlibs/recording_format.h)
// instead of the world. The same calls in the same order get the recorded
// results, written values and progress texts, with their recorded timing
// divided by a speed factor. A call the recording does not have at that point
// is reported on standard error and in the trace, and from then on every call
// answers as a device that is gone.

#include "devlibs/flash_libs.h"
#include "devlibs/recording_format.h"

#include <string>
#include <vector>

namespace zelsim {

// True while the libraries answer from a recording. The first time it is
// asked, ZELSIM_REPLAY names the recording (ZELSIM_REPLAY_SPEED the factor);
// one that cannot be read is reported and leaves an empty world.
bool Replaying();

// Replays text from now on; speed 0 does not wait at all. False with the
// reason when it does not read; replay is off then.
bool StartReplay(const std::string& text, double speed, std::string& error);
void StopReplay();

// A call of the program, its parameters given in the order of the function's signature.
class TIncomingCall {
public:
    explicit TIncomingCall(const char* function);
    TIncomingCall& Int(int64_t value);
    TIncomingCall& Text(const char* text);
    TIncomingCall& Callback(PrintfCallbackFn callback);
    TIncomingCall& Out(int32_t* out);
    TIncomingCall& Buffer(void* buffer);

    // Answers from the recording: writes what the recorded call wrote, prints
    // its texts, takes its time, traces the call and gives its result.
    int32_t Answer();

private:
    struct TParameter {
        char kind = 'i'; // the signature's letter
        recording::TValue value;
        int32_t* out = nullptr;
        void* buffer = nullptr;
    };
    const recording::TFunction& m_function;
    std::vector<TParameter> m_parameters;
    std::vector<recording::TValue> m_args; // those taken in
    PrintfCallbackFn m_callback = nullptr;
};

} // namespace zelsim
