/*
 * Describes the library functions that can be recorded and turns a run's header, calls, begins,
 * prints and end into lines of JSON. The signature letters in the function table steer the work:
 * they decide which parameters count as inputs, whether a call has an "out" list and whether its
 * bytes are written as hex. The line writers append piece by piece to one string, and the small
 * helpers for the middle of a line write their own leading comma, so they must follow an earlier
 * member. Calls point into the constant table instead of copying from it.
 */
#include "devlibs/recording_format.h"

#include "devlibs/recording_json.h"

#include <array>

// The table's functions, and writing a recording's lines (reading them:
// recording_read.cpp).

namespace recording {

namespace {

// The letters must follow the order of the C parameters. The array's size is part of its type:
// with more rows than 19 it does not compile, with fewer the rest are rows with an empty name.
constexpr std::array<TFunction, 19> kFunctions{{
    {"busInitializeLibrary", ELibrary::Bus, ""},
    {"busUnloadLibrary", ELibrary::Bus, ""},
    {"busGetNumberOfChannels", ELibrary::Bus, "o"},
    {"busGetChannelData", ELibrary::Bus, "iibi"},
    {"busOpenChannel", ELibrary::Bus, "ii"},
    {"busFlashLeds", ELibrary::Bus, "iii"},
    {"busClose", ELibrary::Bus, "i"},
    {"GetEan", ELibrary::Vaxo, "iooo"},
    {"matchIni", ELibrary::Vaxo, "tiii"},
    {"register_printf_callback", ELibrary::Vaxo, "c"},
    {"SetFilename", ELibrary::Vaxo, "t"},
    {"DoProgram", ELibrary::Vaxo, "i", true},
    {"cleanup_and_reset", ELibrary::Vaxo, "i"},
    {"GetEanZentu", ELibrary::Zentu, "tioo"},
    {"matchIniZentu", ELibrary::Zentu, "tii"},
    {"register_printf_callback_zentu", ELibrary::Zentu, "c"},
    {"SetFilenameZentu", ELibrary::Zentu, "t"},
    {"DoProgramZentu", ELibrary::Zentu, "ti", true},
    {"cleanup_and_reset_zentu", ELibrary::Zentu, "ti"},
}};

// The size that goes with a buffer is an input, with the letter i. Only the memory the library
// writes to counts as out.
bool IsOut(char letter)
{
    return letter == 'o' || letter == 'b';
}

void AppendValue(std::string& out, const TValue& value)
{
    switch (value.kind) {
    case TValue::EKind::Null: out += "null"; break;
    case TValue::EKind::Int: AppendInteger(out, value.number); break;
    // Texts may hold bytes in any encoding, so they are escaped byte by byte and not taken for
    // UTF-8.
    case TValue::EKind::Text: AppendBytesString(out, value.text); break;
    }
}

void AppendHex(std::string& out, const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0xd1 would be negative and give an index outside
        // kHex. As unsigned it gives 0xd and 0x1, written "d1".
        const auto c = static_cast<unsigned char>(byte);
        out += kHex[c >> 4];
        out += kHex[c & 0x0f];
    }
    out += '"';
}

void AppendArgs(std::string& out, const std::vector<TValue>& args)
{
    out += ",\"args\":[";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            out += ',';
        AppendValue(out, args[i]);
    }
    out += ']';
}

// Leaves the object open: the caller adds its own members and the closing brace.
void AppendStart(std::string& out, double t, int thread)
{
    out += "{\"t\":";
    AppendFixed3(out, t);
    out += ",\"thread\":";
    AppendInteger(out, thread);
}

void AppendCwd(std::string& out, const std::optional<std::string>& cwd)
{
    // Without a directory the key is left out altogether, not written as null.
    if (cwd) {
        out += ",\"cwd\":";
        AppendUtf8String(out, *cwd);
    }
}

// As the trace of the simulated libraries quotes text: \\, \" and \xNN.
void AppendQuoted(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += byte;
        } else if (c < 0x20 || c >= 0x7f) {
            // There are no short forms here: a line feed comes out as \x0a, where the JSON strings
            // have \n.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0x0f];
        } else {
            out += byte;
        }
    }
    out += '"';
}

} // namespace

// For "iibi" this gives 3, and Outs gives the remaining 1.
size_t TFunction::Inputs() const
{
    size_t count = 0;
    for (const char letter : signature)
        count += IsOut(letter) ? 0 : 1;
    return count;
}

size_t TFunction::Outs() const
{
    return signature.size() - Inputs();
}

// The pointer is to the one row of that name, which is why calls can be compared by it. Names must
// match exactly, with upper and lower case told apart.
const TFunction* FindFunction(std::string_view name)
{
    for (const TFunction& function : kFunctions) {
        if (function.name == name)
            return &function;
    }
    return nullptr;
}

std::string_view LibraryName(ELibrary library)
{
    switch (library) {
    case ELibrary::Bus: return "zelbus32";
    case ELibrary::Vaxo: return "vaxo_flash";
    // Leaves the switch for the return below, so that every path returns a name.
    case ELibrary::Zentu: break;
    }
    return "zentu_flash";
}

bool TPrint::operator==(const TPrint& other) const
{
    // The line number is left out, so a print read from a file can equal one that was never in a
    // file. Times must be exactly equal.
    return t == other.t && thread == other.thread && library == other.library && text == other.text;
}

bool TCall::operator==(const TCall& other) const
{
    // The functions are compared by address. The line number does not count here either.
    return function == other.function && t == other.t && thread == other.thread && args == other.args &&
           out == other.out && result == other.result && ms == other.ms && cwd == other.cwd && prints == other.prints;
}

std::string HeaderLine(const THeader& header)
{
    std::string out = "{\"recording\":";
    AppendUtf8String(out, kFormatName);
    out += ",\"version\":";
    AppendInteger(out, header.version);
    out += ",\"program\":";
    AppendUtf8String(out, header.program);
    out += ",\"started\":";
    AppendUtf8String(out, header.started);
    out += ",\"folder\":";
    AppendUtf8String(out, header.folder);
    out += ",\"platform\":";
    AppendUtf8String(out, header.platform);
    out += ",\"libraries\":[";
    for (size_t i = 0; i < header.libraries.size(); ++i) {
        const TLibraryFile& library = header.libraries[i];
        out += i > 0 ? ",{\"file\":" : "{\"file\":";
        AppendUtf8String(out, library.file);
        out += ",\"path\":";
        AppendUtf8String(out, library.path);
        out += ",\"size\":";
        // An unknown size is written as it stands, -1.
        AppendInteger(out, library.size);
        out += ",\"modified\":";
        AppendUtf8String(out, library.modified);
        out += '}';
    }
    out += "]}\n";
    return out;
}

std::string CallLine(const TCall& call)
{
    std::string out;
    out.reserve(160);
    AppendStart(out, call.t, call.thread);
    out += ",\"call\":\"";
    out += call.function->name;
    out += '"';
    AppendArgs(out, call.args);
    // The function decides whether the key is there, not the values: one with out parameters gets
    // "out" even if the list is empty.
    if (call.function->Outs() > 0) {
        out += ",\"out\":[";
        for (size_t i = 0; i < call.out.size(); ++i) {
            if (i > 0)
                out += ',';
            // Bytes d1 86 01 00 of a buffer become "d1860100". A null buffer is not a Text and is
            // written as null. Looking at the whole signature is enough, since an integer written
            // through an out pointer is not a Text either.
            if (call.function->signature.find('b') != std::string_view::npos && call.out[i].kind == TValue::EKind::Text)
                AppendHex(out, call.out[i].text);
            else
                AppendValue(out, call.out[i]);
        }
        out += ']';
    }
    out += ",\"result\":";
    AppendInteger(out, call.result);
    out += ",\"ms\":";
    AppendFixed3(out, call.ms);
    AppendCwd(out, call.cwd);
    out += "}\n";
    return out;
}

std::string BeginLine(const TBegin& begin)
{
    std::string out;
    AppendStart(out, begin.t, begin.thread);
    out += ",\"begin\":\"";
    out += begin.function->name;
    out += '"';
    AppendArgs(out, begin.args);
    AppendCwd(out, begin.cwd);
    out += "}\n";
    return out;
}

// The text is a library's output and need not be UTF-8, so it goes through AppendBytesString.
std::string PrintLine(const TPrint& print)
{
    std::string out;
    out.reserve(64 + print.text.size());
    AppendStart(out, print.t, print.thread);
    out += ",\"print\":";
    AppendBytesString(out, print.text);
    out += ",\"library\":\"";
    out += LibraryName(print.library);
    out += "\"}\n";
    return out;
}

std::string EndLine(double t)
{
    std::string out = "{\"t\":";
    AppendFixed3(out, t);
    out += ",\"end\":true}\n";
    return out;
}

// Two counters run here: i over all parameters, input over the noted arguments, which lack the out
// ones. For "iibi" with 3, 6 and 4 the third letter gives "..." and uses up no argument, so 4
// lands in the fourth place.
std::string DescribeCall(const TFunction& function, const std::vector<TValue>& args)
{
    std::string out(function.name);
    out += '(';
    size_t input = 0;
    for (size_t i = 0; i < function.signature.size(); ++i) {
        if (i > 0)
            out += ", ";
        if (IsOut(function.signature[i])) {
            out += "...";
            continue;
        }
        // A list that is too short gives null for the missing arguments instead of reading past
        // its end.
        const TValue value = input < args.size() ? args[input] : TValue{};
        ++input;
        // Only a t parameter is quoted. The text of a callback stands bare, as in
        // register_printf_callback(set).
        if (value.kind == TValue::EKind::Int)
            AppendInteger(out, value.number);
        else if (value.kind == TValue::EKind::Text && function.signature[i] == 't')
            AppendQuoted(out, value.text);
        else if (value.kind == TValue::EKind::Text)
            out += value.text;
        else
            out += "null";
    }
    out += ')';
    return out;
}

} // namespace recording
