#pragma once
// Records each library call as one trace line:
//   <ms> <thread> <function>(<arg>, ...) = <result> in "<working directory>"

#include <cstdint>
#include <string>

namespace zelsim {

uint64_t ThreadId();
int64_t MonotonicMs();
std::string WorkingDirectory();

class TTraceCall {
public:
    explicit TTraceCall(const char* function);
    TTraceCall& Int(int64_t value);
    TTraceCall& Text(const char* text);
    TTraceCall& Out(const int32_t* out, bool written); // the value written, or ? when none
    TTraceCall& Bytes(const void* bytes, size_t count);
    TTraceCall& Pointer(const void* pointer); // set or null
    int32_t Done(int32_t result);

private:
    TTraceCall& Add(const std::string& arg);
    std::string m_function;
    std::string m_args;
    std::string m_cwd;
    int64_t m_time;
    uint64_t m_thread;
    bool m_first = true;
};

std::string TraceText();
void ClearTrace();

} // namespace zelsim
