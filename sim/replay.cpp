/*
 * Answers library calls from a recording instead of the simulated world. A front end asks
 * Replaying(), builds a TIncomingCall with its arguments in order, and Answer() compares it with
 * the next recorded call. A match plays the recorded texts and timing and hands back the recorded
 * results; the first mismatch makes the replay answer as if the device were gone. The position and
 * callbacks are shared by all calls under one mutex, which is released before any text is printed.
 */
#include "sim/replay.h"

#include "sim/trace.h"
#include "sim/world.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace zelsim {

namespace {

using recording::ELibrary;
using recording::TCall;
using Clock = std::chrono::steady_clock;

// Guarded by g_replayMutex. Replacing the whole object starts a replay afresh, with the position,
// the gone mark and the callbacks all cleared together.
struct TReplayState {
    recording::TRecording recording;
    size_t next = 0; // the recorded call the program's next call must be
    double speed = 1;
    bool initialised = false; // the bus library as the replayed calls left it
    bool gone = false;        // a call differed: every call answers as a gone device
    PrintfCallbackFn callbacks[2] = {nullptr, nullptr};
};

std::mutex g_replayMutex;
TReplayState g_replay;
// Atomic and kept outside TReplayState so that Replaying() can test it without taking the mutex.
std::atomic<bool> g_active{false};
std::once_flag g_environmentRead;

bool Load(const std::string& text, double speed, std::string& error)
{
    // Parsed into a local first, so a recording that cannot be read leaves g_replay as it was.
    TReplayState state;
    if (!recording::ReadRecording(text, state.recording, error))
        return false;
    state.speed = speed;
    {
        std::lock_guard lock(g_replayMutex);
        g_replay = std::move(state);
    }
    // Set last, so a thread that sees the replay active finds the new recording in place.
    g_active = true;
    return true;
}

// "4" is four times as fast as recorded, "0" does not wait; anything else is the recorded speed.
double SpeedFromEnvironment()
{
    const char* text = std::getenv("ZELSIM_REPLAY_SPEED");
    if (text == nullptr || *text == '\0')
        return 1;
    double speed = 1;
    const char* end = text + std::strlen(text);
    const auto parsed = std::from_chars(text, end, speed);
    // The whole text has to be a number: "4x" stops before the end and is refused, and so are
    // negative values and NaN.
    if (parsed.ec == std::errc() && parsed.ptr == end && speed >= 0)
        return speed;
    std::fprintf(stderr, "zelsim: replay: ZELSIM_REPLAY_SPEED=%s is not a factor from 0 on; replaying as recorded\n",
                 text);
    return 1;
}

// Runs once, through call_once. If the recording cannot be loaded, g_active stays false and later
// calls go to the world, which is emptied here so that they find no devices.
void ReadEnvironment()
{
    const char* path = std::getenv("ZELSIM_REPLAY");
    if (path == nullptr || *path == '\0')
        return;
    std::string error;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::string("cannot read the recording ") + path;
    } else {
        std::ostringstream content;
        content << file.rdbuf();
        if (!Load(content.str(), SpeedFromEnvironment(), error))
            error = std::string(path) + ": " + error;
    }
    if (error.empty())
        return;
    std::fprintf(stderr, "zelsim: replay: %s; no devices are attached\n", error.c_str());
    std::fflush(stderr);
    std::string unused;
    ResetWorld("", unused); // the empty world, not the demo's
    SetLastError("replay: " + error);
}

size_t Slot(ELibrary library)
{
    return library == ELibrary::Vaxo ? 0 : 1;
}

// Prints one text through the callback registered with its library, as the library would.
void Print(const recording::TPrint& print, PrintfCallbackFn const callbacks[2])
{
    if (const PrintfCallbackFn callback = callbacks[Slot(print.library)])
        callback(print.text.c_str());
}

// The call's texts at their recorded moments, then its recorded duration.
// Texts printed on another thread than the call's come from a thread of the
// replay's own, while the calling thread waits, as from a library's thread.
void PlayOut(const TCall& call, double speed, PrintfCallbackFn const callbacks[2])
{
    // Waits are measured from this one start, so time spent in a callback does not add up over the
    // call. At speed 4 a text recorded 300 ms into the call is due 75 ms after start.
    const Clock::time_point start = Clock::now();
    const auto waitFor = [&](double recordedMs) {
        if (speed > 0 && recordedMs > 0)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double, std::milli>(recordedMs / speed)));
    };
    // Neighbouring texts on the same side are played as one group. With threads own, other, other,
    // own there are three groups, and the middle two texts share one new thread.
    for (size_t i = 0; i < call.prints.size();) {
        size_t end = i + 1;
        const bool foreign = call.prints[i].thread != call.thread;
        while (end < call.prints.size() && (call.prints[end].thread != call.thread) == foreign)
            ++end;
        const auto play = [&, i, end] {
            for (size_t k = i; k < end; ++k) {
                waitFor(call.prints[k].t - call.t);
                Print(call.prints[k], callbacks);
            }
        };
        // Joined before the next group starts, which keeps the recorded order of the texts and the
        // captured references valid.
        if (foreign)
            std::thread(play).join();
        else
            play();
        i = end;
    }
    // Waits out what is left of the recorded duration; if the callbacks have already taken longer,
    // it returns at once.
    waitFor(call.ms);
}

// A package path names the same file with either separator, so a recording
// made on Windows replays on Linux and the other way round.
bool SameArguments(const recording::TFunction& function, const std::vector<recording::TValue>& recorded,
                   const std::vector<recording::TValue>& given)
{
    if (function.name != "matchIni" && function.name != "matchIniZentu")
        return recorded == given;
    // Takes its arguments by value, so the recording keeps its own spelling of the path. Only the
    // first argument, the path, is changed.
    const auto withSlashes = [](std::vector<recording::TValue> args) {
        if (!args.empty())
            std::replace(args[0].text.begin(), args[0].text.end(), '\\', '/');
        return args;
    };
    return withSlashes(recorded) == withSlashes(given);
}

// Called without g_replayMutex held, and only for the call that sets gone, so a loaded recording
// reports one difference at most. The text goes to the trace as well as to stderr.
void Report(const std::string& difference)
{
    std::fprintf(stderr, "zelsim: replay: %s; from here on every call answers as a device that is gone\n",
                 difference.c_str());
    std::fflush(stderr);
    TTraceCall("zelsim_replay").Text(difference.c_str()).Done(-1);
}

} // namespace

bool Replaying()
{
    // The first query reads the environment, so a replay named there is active before the first
    // library call is answered.
    std::call_once(g_environmentRead, ReadEnvironment);
    return g_active;
}

bool StartReplay(const std::string& text, double speed, std::string& error)
{
    // The environment is read first, so that a later Replaying() cannot load its recording over
    // the one given here.
    std::call_once(g_environmentRead, ReadEnvironment);
    // If the new text cannot be read, replaying stays off, even when another recording was active
    // before.
    g_active = false;
    return Load(text, speed, error);
}

void StopReplay()
{
    // Without this, the first Replaying() after a stop could still start the recording named in
    // the environment.
    std::call_once(g_environmentRead, ReadEnvironment);
    g_active = false;
    std::lock_guard lock(g_replayMutex);
    g_replay = TReplayState{};
}

// The name has to be one that FindFunction knows, since its result is dereferenced. Answer() later
// compares functions by address.
TIncomingCall::TIncomingCall(const char* function) : m_function(*recording::FindFunction(function)) {}

TIncomingCall& TIncomingCall::Int(int64_t value)
{
    // m_parameters holds everything in call order for the trace and the outputs, while m_args
    // holds only the inputs, which are compared with the recording.
    m_parameters.push_back({'i', recording::TValue::Int(value)});
    m_args.push_back(recording::TValue::Int(value));
    return *this;
}

TIncomingCall& TIncomingCall::Text(const char* text)
{
    m_parameters.push_back({'t', recording::TValue::Text(text)});
    m_args.push_back(recording::TValue::Text(text));
    return *this;
}

TIncomingCall& TIncomingCall::Callback(PrintfCallbackFn callback)
{
    // A callback's address differs between runs, so only whether one was given is compared.
    const recording::TValue value = callback != nullptr ? recording::TValue::Text("set") : recording::TValue{};
    m_parameters.push_back({'c', value});
    m_args.push_back(value);
    m_callback = callback;
    return *this;
}

TIncomingCall& TIncomingCall::Out(int32_t* out)
{
    // Not added to m_args, so a different output pointer, even a null one, does not count as a
    // difference.
    m_parameters.push_back({'o', {}, out});
    return *this;
}

TIncomingCall& TIncomingCall::Buffer(void* buffer)
{
    // The buffer's size has to be added next with Int(), because Answer() takes it from the
    // following parameter.
    m_parameters.push_back({'b', {}, nullptr, buffer});
    return *this;
}

int32_t TIncomingCall::Answer()
{
    const std::string_view name = m_function.name;
    TTraceCall trace(std::string(name).c_str());
    std::optional<TCall> entry;
    std::string difference;
    bool harmless = false;
    double speed = 1;
    PrintfCallbackFn callbacks[2] = {nullptr, nullptr};
    {
        std::lock_guard lock(g_replayMutex);
        TReplayState& replay = g_replay;
        const std::vector<TCall>& calls = replay.recording.calls;
        // An initialisation is not skipped over like this: if the recording has one at this point
        // it is matched as usual, and otherwise it may still count as harmless.
        const bool initialising = name == "busInitializeLibrary";
        // An initialisation of a library that is initialised changes nothing, so
        // the replay takes it whether the recording has it there or not: the
        // wizard makes one more at its start than zentuflash does.
        while (!replay.gone && !initialising && replay.initialised && replay.next < calls.size() &&
               calls[replay.next].function->name == "busInitializeLibrary")
            ++replay.next;
        if (replay.gone) {
            // Reported at the first difference.
        } else if (replay.next < calls.size() && calls[replay.next].function == &m_function &&
                   SameArguments(m_function, calls[replay.next].args, m_args)) {
            // A copy, because it is played after the mutex is released, when another thread could
            // replace the recording.
            entry = calls[replay.next++];
            if (initialising)
                replay.initialised = true;
            else if (name == "busUnloadLibrary")
                replay.initialised = false;
            else if (m_function.signature == "c")
                replay.callbacks[Slot(m_function.library)] = m_callback;
        } else if (initialising && replay.initialised) {
            // The position stays where it is and the call returns kOk without waiting or printing.
            harmless = true;
        } else {
            replay.gone = true;
            difference = "expected " +
                         (replay.next < calls.size()
                              ? recording::DescribeCall(*calls[replay.next].function, calls[replay.next].args) +
                                    " (line " + std::to_string(calls[replay.next].line) + " of the recording)"
                              : std::string("the end of the recording")) +
                         " but got " + recording::DescribeCall(m_function, m_args);
        }
        speed = replay.speed;
        // Copied so that the callbacks run unlocked. One that makes a library call itself would
        // otherwise block on the mutex this thread holds.
        callbacks[0] = replay.callbacks[0];
        callbacks[1] = replay.callbacks[1];
    }
    if (!difference.empty())
        Report(difference);
    int32_t result = kOk;
    if (entry) {
        PlayOut(*entry, speed, callbacks);
        result = entry->result;
    } else if (!harmless) {
        // Reached for the first difference and for every call after it; the bus library and the
        // flashing libraries have different codes for a device that is gone.
        result = m_function.library == ELibrary::Bus ? kNotInitialised : kNoSuchCard;
    }
    // Written values last, as a library hands them back when it returns.
    size_t out = 0;
    // One pass in parameter order both traces the arguments and fills the outputs. out counts 'o'
    // and 'b' parameters together and moves on even when nothing is written, which keeps it in
    // step with entry->out.
    for (size_t i = 0; i < m_parameters.size(); ++i) {
        const TParameter& parameter = m_parameters[i];
        switch (parameter.kind) {
        case 'i': trace.Int(parameter.value.number); break;
        case 't':
            trace.Text(parameter.value.kind == recording::TValue::EKind::Null ? nullptr : parameter.value.text.c_str());
            break;
        // The address only marks that a callback was set; it is not the callback's own.
        case 'c': trace.Pointer(parameter.value.kind == recording::TValue::EKind::Null ? nullptr : &parameter); break;
        case 'o': {
            const recording::TValue* value = entry ? &entry->out[out] : nullptr;
            // A recorded value that is not a number means nothing was written then, so the
            // caller's variable is left alone now too.
            const bool written =
                value != nullptr && value->kind == recording::TValue::EKind::Int && parameter.out != nullptr;
            if (written)
                *parameter.out = static_cast<int32_t>(value->number);
            trace.Out(parameter.out, written);
            ++out;
            break;
        }
        case 'b': {
            // The size is the integer after the buffer.
            const uint32_t size =
                i + 1 < m_parameters.size() ? static_cast<uint32_t>(m_parameters[i + 1].value.number) : 0;
            const recording::TValue* value = entry ? &entry->out[out] : nullptr;
            size_t written = 0;
            if (value != nullptr && value->kind == recording::TValue::EKind::Text && parameter.buffer != nullptr) {
                // Cut to the caller's size and padded with zeros: three recorded bytes in a buffer
                // of 8 are followed by five zero bytes, and 8 are traced as written.
                const size_t recorded = std::min<size_t>(value->text.size(), size);
                std::memcpy(parameter.buffer, value->text.data(), recorded);
                std::memset(static_cast<char*>(parameter.buffer) + recorded, 0, size - recorded);
                written = size;
            }
            trace.Bytes(parameter.buffer != nullptr ? parameter.buffer : nullptr, written);
            ++out;
            break;
        }
        default: break;
        }
    }
    return trace.Done(result);
}

} // namespace zelsim
