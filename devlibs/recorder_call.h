#pragma once
// Inside the recorder: one call as it is written down, and the state that the
// table's wrappers share. Not for use outside devlibs/recorder*.cpp.

#include "devlibs/device_libs.h"
#include "devlibs/recording_format.h"

#include <chrono>
#include <cstdint>

namespace recorder_detail {

// The loaded table that the wrappers call; set before the recorded table is handed out.
const TDeviceLibs& Inner();
bool Active();

// The program's print callback registered with a flashing library, and the
// recorder's own that the library gets in its place.
void SetProgramCallback(recording::ELibrary library, PrintfCallbackFn callback);
PrintfCallbackFn RecorderCallback(recording::ELibrary library);

// One call: note its arguments, make it, note what it wrote, then Done.
class TRecordedCall {
public:
    explicit TRecordedCall(const recording::TFunction& function);
    TRecordedCall& Int(int64_t value);
    TRecordedCall& Text(const char* text);
    TRecordedCall& Callback(const void* callback);
    // A programming call's line of its beginning; after the arguments.
    void Begin();
    // What the call left in an out pointer, or in a buffer of size bytes.
    TRecordedCall& Out(const int32_t* value);
    TRecordedCall& Buffer(const void* buffer, uint32_t size);
    int32_t Done(int32_t result);

private:
    recording::TCall m_call;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace recorder_detail

// The table whose entries record and call the loaded ones.
TDeviceLibs RecordingTable();
