/*
 * Builds one text line per library call and keeps the lines in memory, and in a file as well when
 * the environment names one. A TTraceCall takes the time, thread and working directory when it is
 * made, gathers the arguments in the order they are added, and stores its line only in Done. The
 * stored lines and the file share one mutex, so lines from several threads do not mix.
 */
#include "sim/trace.h"

#include "sim/text_util.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zelsim {

namespace {

// A long demo session keeps calling the library; the oldest lines go first.
constexpr size_t kMaxLines = 200000;

std::mutex g_traceMutex;
std::deque<std::string> g_trace;

// ZELSIM_TRACE_FILE: every line is also appended to that file, so that a test
// sees the calls of a program it started. Called with the trace locked.
void AppendToTraceFile(const std::string& line)
{
    // Opened once, at the first finished call, so a later change of the variable has no effect.
    // Append mode keeps what the file already holds.
    static std::FILE* const file = [] {
        const char* path = std::getenv("ZELSIM_TRACE_FILE");
        return path != nullptr && *path != '\0' ? std::fopen(path, "ab") : nullptr;
    }();
    if (file == nullptr)
        return;
    std::fputs(line.c_str(), file);
    std::fflush(file); // the program may be killed
}

} // namespace

uint64_t ThreadId()
{
#if defined(_WIN32)
    return GetCurrentThreadId();
#else
    return static_cast<uint64_t>(syscall(SYS_gettid));
#endif
}

int64_t MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string WorkingDirectory()
{
    std::error_code error;
    const auto path = std::filesystem::current_path(error);
    return error ? std::string("?") : path.string();
}

TTraceCall::TTraceCall(const char* function)
    : m_function(function), m_cwd(WorkingDirectory()), m_time(MonotonicMs()), m_thread(ThreadId())
{
}

TTraceCall& TTraceCall::Add(const std::string& arg)
{
    if (!m_first)
        m_args += ", ";
    m_first = false;
    m_args += arg;
    return *this;
}

TTraceCall& TTraceCall::Int(int64_t value)
{
    return Add(std::to_string(value));
}

TTraceCall& TTraceCall::Text(const char* text)
{
    return Add(Quote(text));
}

TTraceCall& TTraceCall::Out(const int32_t* out, bool written)
{
    // Null is tested first, and *out is read only when the call wrote it, since it may be
    // uninitialised otherwise.
    if (out == nullptr)
        return Add("null");
    return Add(written ? std::to_string(*out) : std::string("?"));
}

TTraceCall& TTraceCall::Bytes(const void* bytes, size_t count)
{
    if (bytes == nullptr)
        return Add("null");
    return Add(HexBytes(static_cast<const uint8_t*>(bytes), count));
}

TTraceCall& TTraceCall::Pointer(const void* pointer)
{
    return Add(pointer != nullptr ? "set" : "null");
}

int32_t TTraceCall::Done(int32_t result)
{
    // The time is that of the construction, but lines are stored in the order of Done, so with
    // overlapping calls the times need not ascend.
    std::string line = std::to_string(m_time) + ' ' + std::to_string(m_thread) + ' ' + m_function + '(' + m_args +
                       ") = " + std::to_string(result) + " in " + Quote(m_cwd) + '\n';
    std::lock_guard<std::mutex> lock(g_traceMutex);
    AppendToTraceFile(line);
    // At 200000 lines the oldest 100000 go in one step, which leaves 100001 after the push; the
    // trace file is not shortened.
    if (g_trace.size() >= kMaxLines)
        g_trace.erase(g_trace.begin(), g_trace.begin() + static_cast<std::ptrdiff_t>(kMaxLines / 2));
    g_trace.push_back(std::move(line));
    return result;
}

std::string TraceText()
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    std::string text;
    for (const std::string& line : g_trace)
        text += line;
    return text;
}

void ClearTrace()
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    g_trace.clear();
}

} // namespace zelsim
