// libzelbus32: the CAN interface library of the simulator, plus the test extras.

#define ZEL_BUILDING_LIBRARY
#include "devlibs/zelbus.h"
#include "sim/replay.h"
#include "sim/sim_control.h"
#include "sim/trace.h"
#include "sim/world.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace zelsim;

namespace {

// The bytes of one channel data item, or false for an item code the library does not know.
bool ItemBytes(const TWorld& world, const TChannelItems& channel, int32_t item, std::string& bytes)
{
    // Low byte first whatever the host: 0x01020304 becomes 04 03 02 01. Negative numbers go out as
    // their two's complement bits.
    auto fromInt = [&bytes](uint32_t value) {
        bytes.resize(4);
        for (size_t i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    switch (item) {
    case ciHardwareType: fromInt(channel.hardwareType); return true;
    case ciCardNumber: fromInt(static_cast<uint32_t>(channel.cardNumber)); return true;
    case ciChannelOnCard: fromInt(static_cast<uint32_t>(channel.channelOnCard)); return true;
    case ciSerialNumber: fromInt(static_cast<uint32_t>(channel.serial)); return true;
    case ciFirmwareRevision: {
        // Four words make eight bytes, the low byte of each first: 0x0102 is stored as 02 01.
        const auto words = world.Firmware(channel);
        bytes.resize(8);
        for (size_t i = 0; i < 4; ++i) {
            bytes[2 * i] = static_cast<char>(words[i] & 0xff);
            bytes[2 * i + 1] = static_cast<char>(words[i] >> 8);
        }
        return true;
    }
    case ciProductNumber: bytes.assign(channel.product.begin(), channel.product.end()); return true;
    case ciDeviceName:
    case ciDriverName:
        // Up to 65 bytes; a text of exactly 65 bytes has no room for its zero byte.
        bytes = item == ciDeviceName ? channel.name : channel.driver;
        if (bytes.size() < 65)
            bytes += '\0';
        return true;
    default: return false;
    }
}

// Local time of day such as 09:05:07.042; seconds and milliseconds come from one reading of the
// clock.
std::string ClockText()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
#if defined(_WIN32)
    // The two platforms' functions take their arguments in opposite order.
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return text;
}

// Copies what fits together with a closing zero byte and returns the full length without that
// byte. A caller can ask with a null buffer or size 0, then come back with the length plus one.
// With size 4, "abcdef" leaves "abc" in the buffer and returns 6.
uint32_t CopyOut(const std::string& text, char* buffer, uint32_t size)
{
    if (buffer != nullptr && size > 0) {
        const size_t count = std::min<size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
    }
    return static_cast<uint32_t>(text.size());
}

} // namespace

// As in the other bus functions, a running replay answers the call, and the function returns
// before it locks the world. Otherwise the call is traced and works on the world under its lock.
ZEL_DECL(int32_t) busInitializeLibrary(void)
{
    if (Replaying())
        return TIncomingCall("busInitializeLibrary").Answer();
    TTraceCall call("busInitializeLibrary");
    TWorldLock world;
    // Counts repeated initialisations too, not just those that list the channels.
    ++world->initCalls;
    // A second initialisation without an unload keeps the channels listed.
    if (!world->initialised) {
        world->initialised = true;
        world->ListChannels();
    }
    return call.Done(kOk);
}

// Forgets the channels and all open handles, so the next initialisation lists the channels anew.
// nextHandle keeps its value, so the next open does not start over with numbers given out before.
// Unloading a library that is not initialised also succeeds.
ZEL_DECL(int32_t) busUnloadLibrary(void)
{
    if (Replaying())
        return TIncomingCall("busUnloadLibrary").Answer();
    TTraceCall call("busUnloadLibrary");
    TWorldLock world;
    world->initialised = false;
    world->channels.clear();
    world->handles.clear();
    return call.Done(kOk);
}

ZEL_DECL(int32_t) busGetNumberOfChannels(int32_t* count)
{
    if (Replaying())
        return TIncomingCall("busGetNumberOfChannels").Out(count).Answer();
    TTraceCall call("busGetNumberOfChannels");
    TWorldLock world;
    int32_t result = kOk;
    if (!world->initialised)
        result = kNotInitialised;
    else if (count == nullptr)
        result = kNullPointer;
    else
        *count = static_cast<int32_t>(world->channels.size());
    // The flag tells whether count was filled in; on failure it may be null, or point to a value
    // this call never set.
    call.Out(count, result == kOk);
    return call.Done(result);
}

// The checks run in a fixed order and the first failure is the answer: a bad channel with a null
// buffer gives kBadChannel.
ZEL_DECL(int32_t) busGetChannelData(int32_t channel, int32_t item, void* buffer, uint32_t size)
{
    if (Replaying())
        return TIncomingCall("busGetChannelData").Int(channel).Int(item).Buffer(buffer).Int(size).Answer();
    TTraceCall call("busGetChannelData");
    TWorldLock world;
    int32_t result = kOk;
    size_t written = 0;
    std::string bytes;
    if (!world->initialised) {
        result = kNotInitialised;
    } else if (channel < 0 || static_cast<size_t>(channel) >= world->channels.size()) {
        result = kBadChannel;
    } else if (buffer == nullptr) {
        result = kNullPointer;
    } else {
        // The channel number is a position in the flat list; the entry there leads to the card and
        // the channel on it within the listed set.
        const TChannelRef ref = world->channels[static_cast<size_t>(channel)];
        const TChannelItems& items = world->scenario.sets[world->listedSet][ref.card].channels[ref.channel];
        // Comes before the lookup, so an item the scenario marks as failing gives kItemFailed even
        // if its code is unknown.
        if (items.failItems.count(item) != 0) {
            result = kItemFailed;
        } else if (!ItemBytes(*world, items, item, bytes)) {
            result = kUnknownItem;
        } else {
            // Never past the caller's buffer; a cut item says so.
            written = std::min<size_t>(bytes.size(), size);
            // A cut item is still delivered in part: with size 4, the eight firmware bytes give
            // the first four and kBufferTooSmall.
            std::memcpy(buffer, bytes.data(), written);
            if (written < bytes.size())
                result = kBufferTooSmall;
        }
    }
    // Traced after the work, because the bytes sit between item and size in the argument order.
    // written stays 0 unless something was copied, so the trace gets what the caller got.
    call.Int(channel).Int(item).Bytes(buffer == nullptr ? nullptr : bytes.data(), written).Int(size);
    return call.Done(result);
}

// The return value is either the new handle or an error code. flags goes into the trace and does
// not affect the result.
ZEL_DECL(int32_t) busOpenChannel(int32_t channel, int32_t flags)
{
    if (Replaying())
        return TIncomingCall("busOpenChannel").Int(channel).Int(flags).Answer();
    TTraceCall call("busOpenChannel");
    call.Int(channel).Int(flags);
    TWorldLock world;
    if (!world->initialised)
        return call.Done(kNotInitialised);
    if (channel < 0 || static_cast<size_t>(channel) >= world->channels.size())
        return call.Done(kBadChannel);
    // Opening a channel twice gives two handles, each of which has to be closed by itself.
    const int32_t handle = world->nextHandle++;
    world->handles[handle] = channel;
    return call.Done(handle);
}

ZEL_DECL(int32_t) busFlashLeds(int32_t handle, int32_t action, int32_t timeout)
{
    if (Replaying())
        return TIncomingCall("busFlashLeds").Int(handle).Int(action).Int(timeout).Answer();
    TTraceCall call("busFlashLeds");
    call.Int(handle).Int(action).Int(timeout);
    TWorldLock world;
    const auto found = world->handles.find(handle);
    // A handle maps to a position in the channel list, which is checked against the present list
    // before it is used as an index.
    if (found == world->handles.end() || static_cast<size_t>(found->second) >= world->channels.size())
        return call.Done(kBadHandle);
    // The handle is checked first, so a bad handle with a bad action gives kBadHandle.
    if (action != 0 && action != 1)
        return call.Done(kBadArgument);
    const TChannelRef ref = world->channels[static_cast<size_t>(found->second)];
    const TChannelItems& items = world->scenario.sets[world->listedSet][ref.card].channels[ref.channel];
    // Where a person can see it: the simulated device has no real LEDs.
    std::fprintf(stderr, "zelsim: LED channel %d (card %d, serial %d) %s for %d ms at %s\n", found->second,
                 items.cardNumber, items.serial, action == 0 ? "action 0 (LEDs on)" : "action 1 (LEDs off)", timeout,
                 ClockText().c_str());
    std::fflush(stderr);
    return call.Done(kOk);
}

// erase returns how many entries it removed, so closing a handle a second time, or after an
// unload, gives kBadHandle.
ZEL_DECL(int32_t) busClose(int32_t handle)
{
    if (Replaying())
        return TIncomingCall("busClose").Int(handle).Answer();
    TTraceCall call("busClose");
    call.Int(handle);
    TWorldLock world;
    return call.Done(world->handles.erase(handle) != 0 ? kOk : kBadHandle);
}

// Returns 0 on success and 1 on failure. The replay stops first, so later bus calls reach the
// world again even when the scenario is refused.
ZEL_DECL(int32_t) zelsim_reset(const char* scenarioText)
{
    std::string error;
    StopReplay();
    return ResetWorld(scenarioText != nullptr ? scenarioText : "", error) ? 0 : 1;
}

// Returns 0 on success and 1 on failure. A refused recording leaves the trace as it was and its
// reason in the last error; a started one clears both, so earlier calls do not mix with the
// replayed ones.
ZEL_DECL(int32_t) zelsim_replay(const char* recordingText, double speed)
{
    std::string error;
    if (!StartReplay(recordingText != nullptr ? recordingText : "", speed, error)) {
        SetLastError("replay: " + error);
        return 1;
    }
    SetLastError("");
    ClearTrace();
    return 0;
}

// The text is fetched anew at each call, so a length asked for earlier can be too small once more
// calls have been traced. Compare the returned length with size to notice a cut.
ZEL_DECL(uint32_t) zelsim_trace(char* buffer, uint32_t size)
{
    return CopyOut(TraceText(), buffer, size);
}

ZEL_DECL(void) zelsim_clear_trace(void)
{
    ClearTrace();
}

// Returns the length and cuts the text in the same way as zelsim_trace.
ZEL_DECL(uint32_t) zelsim_last_error(char* buffer, uint32_t size)
{
    return CopyOut(LastError(), buffer, size);
}

ZEL_DECL(uint64_t) zelsim_thread_id(void)
{
    return ThreadId();
}
