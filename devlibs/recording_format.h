#pragma once
// A recording of a run at the library boundary: text, one JSON object per
// line (format version 1, described in docs/recording-format.md):
//
//   a header     {"recording":"zentuflash recording","version":1,"program":...,"libraries":[...]}
//   a call       {"t":12.345,"thread":1,"call":"busGetChannelData","args":[3,7,4],"out":["d1860100"],
//                 "result":0,"ms":0.004}
//   a print      {"t":20.5,"thread":2,"print":"Writing block 1/24","library":"zentu_flash"}
//   a begin      {"t":20.1,"thread":2,"begin":"DoProgramZentu","args":["zmely",0],"cwd":"mzentu"}
//   the end      {"t":90.0,"end":true}
//
// A call's line is written when it returns, so the prints of a call come
// before its line; a programming call also gets a line when it begins, so
// that a run that never saw it return still shows it. Times are milliseconds
// since the recording began; threads are numbered in the order they first
// called (1: the thread that made the first call). Texts the libraries took or
// gave keep their bytes (see AppendBytesString).
//
// Plain C++ without Qt: the simulated libraries replay recordings with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

inline constexpr std::string_view kFormatName = "zentuflash recording";
inline constexpr int kFormatVersion = 1;

enum class ELibrary { Bus, Vaxo, Zentu };

struct TFunction {
    std::string_view name;
    ELibrary library;
    // One letter per parameter, in order: taken in, i integer, t text, c
    // callback; written, o an integer through an out pointer, b a buffer.
    std::string_view signature;
    bool program = false; // a programming call: its beginning has a line too

    size_t Inputs() const; // the i, t and c letters
    size_t Outs() const;   // the o and b letters
};

// The table's 19 functions; null for a name that is not one of them.
const TFunction* FindFunction(std::string_view name);
std::string_view LibraryName(ELibrary library); // "zelbus32", "vaxo_flash", "zentu_flash"

// An argument or written value: an integer, a text (bytes), or nothing (a
// null pointer). A callback is the text "set" or nothing; a buffer is a text
// of the bytes written.
struct TValue {
    enum class EKind { Null, Int, Text };
    EKind kind = EKind::Null;
    int64_t number = 0;
    std::string text;

    static TValue Int(int64_t value) { return {EKind::Int, value, {}}; }
    static TValue Text(std::string value) { return {EKind::Text, 0, std::move(value)}; }
    static TValue Text(const char* value) { return value != nullptr ? Text(std::string(value)) : TValue{}; }
    bool operator==(const TValue&) const = default;
};

struct TPrint {
    double t = 0;
    int thread = 0;
    ELibrary library = ELibrary::Zentu;
    std::string text;
    size_t line = 0; // in the file, from 1; 0 when not read from one
    bool operator==(const TPrint& other) const;
};

struct TBegin {
    const TFunction* function = nullptr;
    double t = 0;
    int thread = 0;
    std::vector<TValue> args;
    std::optional<std::string> cwd;
    size_t line = 0;
};

struct TCall {
    const TFunction* function = nullptr;
    double t = 0; // when it began
    int thread = 0;
    std::vector<TValue> args;
    std::vector<TValue> out; // Ints: one per out pointer; Bytes: the buffer as it was when the call returned
    int32_t result = 0;
    double ms = 0; // how long it took
    // The working directory of a flashing call, relative to the package
    // folder the recording began in ("." itself, "mzentu"); "?/name" outside it.
    std::optional<std::string> cwd;
    std::vector<TPrint> prints; // printed since the line before this call's: during it
    size_t line = 0;
    bool operator==(const TCall& other) const;
};

struct TLibraryFile {
    std::string file;     // "zelbus32.dll"
    std::string path;     // where it was loaded from, the home folder written as "~"
    int64_t size = -1;    // bytes; -1 when unknown
    std::string modified; // UTC, ISO 8601; empty when unknown
};

struct THeader {
    int version = kFormatVersion;
    std::string program; // "zentuflash 1.0"
    std::string started; // UTC, ISO 8601
    std::string folder;  // the last name of the package folder
    std::string platform;
    std::vector<TLibraryFile> libraries;
};

struct TRecording {
    THeader header;
    std::vector<TCall> calls;
    std::vector<TPrint> trailingPrints; // printed after the last call's line
    std::optional<TBegin> unfinished;   // a programming call that began and has no line of its end
    bool ended = false;                 // the end line closes it: the program let go of the libraries
    bool lastLineCut = false;           // the last line lacked its line feed and was dropped
};

// Reads a whole recording. A last line without its line feed that does not
// read (a crash or a full disk cut it) is dropped; any other line that does
// not read, or a header of another format or version, fails with
// "line N: ..." in error.
bool ReadRecording(std::string_view text, TRecording& recording, std::string& error);

// The lines, each with its line feed.
std::string HeaderLine(const THeader& header);
std::string CallLine(const TCall& call);
std::string BeginLine(const TBegin& begin);
std::string PrintLine(const TPrint& print);
std::string EndLine(double t);

// "busGetChannelData(3, 6, ..., 4)": a call as the replay names it, "..."
// standing for what the call writes.
std::string DescribeCall(const TFunction& function, const std::vector<TValue>& args);

} // namespace recording
