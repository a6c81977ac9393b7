/*
 * Turns the text of a recording, one JSON object per line, into a TRecording. ReadRecording splits
 * the lines and parses each one; the first that is not blank goes to ReadHeader, the later ones to
 * ReadEntry, which picks the reader for a call, a print or a begin by the key it finds. Those
 * readers check their fields through TLineReader, which writes the reason of a failure into the
 * caller's error string. Order matters: prints wait in a pending list until the next call line
 * takes them, and a call's arguments are read before its outputs, whose buffer sizes depend on
 * them.
 */
#include "devlibs/recording_format.h"

#include "devlibs/recording_json.h"

#include <limits>

// Reading a recording: strict about every line but the last, which a crash
// may have cut.

namespace recording {

namespace {

using EKind = TJson::EKind;

// Times beyond 30 years of milliseconds are not a run's.
constexpr double kMaxMs = 1e12;
// Well inside an int, so Thread can narrow the value it has checked.
constexpr int kMaxThread = 1000000;

// Letters of a signature that stand for something the call writes: 'o' for an integer, 'b' for a
// buffer. Inputs passes over them and Outs reads them; every other letter is an input.
bool IsOut(char letter)
{
    return letter == 'o' || letter == 'b';
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a digit that IsHex has accepted. Setting bit 0x20 turns an upper-case letter into its
// lower-case one, so 'F' and 'f' both give 'f' - 'a' + 10 = 15.
int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Reads one line's fields; every failure names the field.
class TLineReader {
public:
    // Both references are kept, not copied, so the object and the error string must outlive the
    // reader.
    TLineReader(const TJson& object, std::string& error) : m_object(object), m_error(error) {}

    // The result is false in every case, so that a check can store its reason and leave the method
    // in one return statement.
    bool Fail(const std::string& what)
    {
        m_error = what;
        return false;
    }

    // The value is written only when the field passes; a field that is absent but not required
    // leaves it as it was and still succeeds.
    bool Time(const char* key, double& value, bool required = true)
    {
        const TJson* field = m_object.Find(key);
        if (field == nullptr)
            return !required || Fail(std::string("\"") + key + "\" is missing");
        if (field->kind != EKind::Number || field->number < 0 || field->number > kMaxMs)
            return Fail(std::string("\"") + key + "\" is not a time in milliseconds");
        value = field->number;
        return true;
    }

    // Both bounds are allowed values. A number written as 5.0 or 5e0 is refused even though it is
    // whole, because the parser marks only numbers without fraction or exponent as integral.
    bool Integer(const char* key, int64_t low, int64_t high, int64_t& value)
    {
        const TJson* field = m_object.Find(key);
        if (field == nullptr)
            return Fail(std::string("\"") + key + "\" is missing");
        if (field->kind != EKind::Number || !field->integral || field->integer < low || field->integer > high)
            return Fail(std::string("\"") + key + "\" is not a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high));
        value = field->integer;
        return true;
    }

    bool Thread(int& thread)
    {
        int64_t value = 0;
        if (!Integer("thread", 1, kMaxThread, value))
            return false;
        thread = static_cast<int>(value);
        return true;
    }

    // An absent key succeeds and leaves the optional empty, which keeps it apart from an empty
    // text. A key that is present with null fails, since null is not a string.
    bool Utf8(const char* key, std::optional<std::string>& value)
    {
        const TJson* field = m_object.Find(key);
        if (field == nullptr)
            return true;
        if (field->kind != EKind::String)
            return Fail(std::string("\"") + key + "\" is not a text");
        value = field->text;
        return true;
    }

    // The caller passes the words that name the field, because the same check serves arguments and
    // print texts.
    bool Bytes(const TJson& field, const std::string& what, std::string& bytes)
    {
        if (field.kind != EKind::String || !BytesFromJsonText(field.text, bytes))
            return Fail(what + " is not a text of 8-bit characters");
        return true;
    }

    // The arguments taken in, by the signature's letters.
    bool Inputs(const TFunction& function, std::vector<TValue>& args)
    {
        // The array holds input arguments only, so its length is compared with the count of inputs
        // and not with the length of the signature.
        const TJson* field = m_object.Find("args");
        if (field == nullptr || field->kind != EKind::Array || field->items.size() != function.Inputs())
            return Fail(std::string(function.name) + " takes " + std::to_string(function.Inputs()) +
                        " arguments in \"args\"");
        // Counts inputs, not letters: it stands still on output letters, so items stay matched to
        // their own letters. With the signature "ibi" the second item belongs to the last 'i'.
        size_t index = 0;
        for (const char letter : function.signature) {
            if (IsOut(letter))
                continue;
            const TJson& item = field->items[index];
            const std::string what = "argument " + std::to_string(index + 1) + " of " + std::string(function.name);
            ++index;
            // The range runs from the lowest signed to the highest unsigned 32-bit value, so both
            // -1 and 4294967295 pass, and each keeps the number that was written.
            if (letter == 'i') {
                if (item.kind != EKind::Number || !item.integral ||
                    item.integer < std::numeric_limits<int32_t>::min() ||
                    item.integer > std::numeric_limits<uint32_t>::max())
                    return Fail(what + " is not a 32-bit integer");
                args.push_back(TValue::Int(item.integer));
            } else if (item.kind == EKind::Null) {
                // A null still adds an element. Outs finds a buffer's size by position in this
                // list, so a skipped argument would shift all that follow.
                args.emplace_back();
            } else if (letter == 'c') {
                // For this letter a line tells only whether the argument was given: the fixed word
                // "set" or null.
                if (item.kind != EKind::String || item.text != "set")
                    return Fail(what + " is neither \"set\" nor null");
                args.push_back(TValue::Text("set"));
            } else {
                std::string bytes;
                if (!Bytes(item, what, bytes))
                    return false;
                args.push_back(TValue::Text(std::move(bytes)));
            }
        }
        return true;
    }

    // What the call wrote, by the signature's letters. A buffer holds at most
    // as many bytes as the integer after it says.
    bool Outs(const TFunction& function, const std::vector<TValue>& args, std::vector<TValue>& out)
    {
        const TJson* field = m_object.Find("out");
        // A function without outputs must not have the key at all; even an empty array is refused.
        if (function.Outs() == 0)
            return field == nullptr || Fail(std::string(function.name) + " writes nothing, yet has \"out\"");
        if (field == nullptr || field->kind != EKind::Array || field->items.size() != function.Outs())
            return Fail(std::string(function.name) + " writes " + std::to_string(function.Outs()) +
                        " values in \"out\"");
        size_t index = 0;
        // The number of input letters passed so far, which is also the index in args of the next
        // input.
        size_t inputs = 0;
        for (const char letter : function.signature) {
            if (!IsOut(letter)) {
                ++inputs;
                continue;
            }
            // The index is raised here already, so the message below counts the values from 1.
            const TJson& item = field->items[index++];
            const std::string what = "value " + std::to_string(index) + " of \"out\"";
            if (item.kind == EKind::Null) {
                out.emplace_back();
            } else if (letter == 'o') {
                // Narrower than for an input: the upper limit is the signed one, so 4294967295 is
                // refused here.
                if (item.kind != EKind::Number || !item.integral ||
                    item.integer < std::numeric_limits<int32_t>::min() ||
                    item.integer > std::numeric_limits<int32_t>::max())
                    return Fail(what + " is not a 32-bit integer");
                out.push_back(TValue::Int(item.integer));
            } else {
                // Two digits make one byte. The even length checked here is what lets the loop
                // below read item.text[i + 1] without running past the end.
                if (item.kind != EKind::String || item.text.size() % 2 != 0)
                    return Fail(what + " is not a text of hexadecimal byte pairs");
                std::string bytes;
                for (size_t i = 0; i < item.text.size(); i += 2) {
                    if (!IsHex(item.text[i]) || !IsHex(item.text[i + 1]))
                        return Fail(what + " is not a text of hexadecimal byte pairs");
                    // For the pair "7f" this is 7 * 16 + 15 = 127.
                    bytes += static_cast<char>(HexValue(item.text[i]) * 16 + HexValue(item.text[i + 1]));
                }
                // The size is the first input after the buffer. In "ibi" one input has passed when
                // 'b' is reached, so args[1] is taken. If no input follows, the size counts as 0
                // and only an empty buffer passes.
                const int64_t size = inputs < args.size() ? args[inputs].number : 0;
                if (static_cast<int64_t>(bytes.size()) > size)
                    return Fail(what + " holds more bytes than the buffer's size");
                out.push_back(TValue::Text(std::move(bytes)));
            }
        }
        return true;
    }

private:
    const TJson& m_object;
    std::string& m_error;
};

// The name is checked first and the version second, before any other field, so that a recording of
// another version is reported as such and not as a faulty field.
bool ReadHeader(const TJson& object, THeader& header, std::string& error)
{
    const TJson* name = object.Find("recording");
    if (name == nullptr || name->kind != EKind::String || name->text != kFormatName) {
        error = "this is not a recording of zentuflash (its first line does not say \"recording\":\"" +
                std::string(kFormatName) + "\")";
        return false;
    }
    const TJson* version = object.Find("version");
    if (version == nullptr || version->kind != EKind::Number || !version->integral) {
        error = "the header gives no format version";
        return false;
    }
    if (version->integer != kFormatVersion) {
        error = "the recording is of format version " + std::to_string(version->integer) +
                "; this program reads version " + std::to_string(kFormatVersion);
        return false;
    }
    TLineReader reader(object, error);
    std::optional<std::string> program, started, folder, platform;
    if (!reader.Utf8("program", program) || !reader.Utf8("started", started) || !reader.Utf8("folder", folder) ||
        !reader.Utf8("platform", platform))
        return false;
    // The descriptive texts are optional in the file; an absent one becomes an empty string.
    header.program = program.value_or("");
    header.started = started.value_or("");
    header.folder = folder.value_or("");
    header.platform = platform.value_or("");
    const TJson* libraries = object.Find("libraries");
    if (libraries == nullptr)
        return true;
    if (libraries->kind != EKind::Array)
        return reader.Fail("\"libraries\" is not a list");
    for (const TJson& item : libraries->items) {
        TLineReader library(item, error);
        std::optional<std::string> file, path, modified;
        // Stays -1 when the entry gives no size; a written -1 is accepted too and means the same
        // to the caller.
        int64_t size = -1;
        if (item.kind != EKind::Object)
            return reader.Fail("an entry of \"libraries\" is not an object");
        if (!library.Utf8("file", file) || !library.Utf8("path", path) || !library.Utf8("modified", modified))
            return false;
        if (item.Find("size") != nullptr && !library.Integer("size", -1, std::numeric_limits<int64_t>::max(), size))
            return false;
        header.libraries.push_back({file.value_or(""), path.value_or(""), size, modified.value_or("")});
    }
    return true;
}

// Gives null with the reason in error when the name is not a string or FindFunction does not know
// it.
const TFunction* NamedFunction(const TJson& name, std::string& error)
{
    const TFunction* function = name.kind == EKind::String ? FindFunction(name.text) : nullptr;
    if (function == nullptr)
        error = "not a function of the device libraries";
    return function;
}

// The caller must have found the "call" key, since the pointer from Find is used unchecked.
bool ReadCall(const TJson& object, TCall& call, std::string& error)
{
    TLineReader reader(object, error);
    call.function = NamedFunction(*object.Find("call"), error);
    int64_t result = 0;
    // The order of the tests is needed: the null test comes before the function is dereferenced,
    // and Inputs fills call.args before Outs looks up buffer sizes there.
    if (call.function == nullptr || !reader.Time("t", call.t) || !reader.Thread(call.thread) ||
        !reader.Inputs(*call.function, call.args) || !reader.Outs(*call.function, call.args, call.out) ||
        !reader.Integer("result", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), result) ||
        !reader.Time("ms", call.ms) || !reader.Utf8("cwd", call.cwd))
        return false;
    call.result = static_cast<int32_t>(result);
    return true;
}

bool ReadBegin(const TJson& object, TBegin& begin, std::string& error)
{
    TLineReader reader(object, error);
    begin.function = NamedFunction(*object.Find("begin"), error);
    if (begin.function == nullptr)
        return false;
    // A begin line is accepted only for functions marked as program, the same mark by which
    // ReadEntry later clears the unfinished begin.
    if (!begin.function->program)
        return reader.Fail(std::string(begin.function->name) + " is not a programming call");
    return reader.Time("t", begin.t) && reader.Thread(begin.thread) && reader.Inputs(*begin.function, begin.args) &&
           reader.Utf8("cwd", begin.cwd);
}

bool ReadPrint(const TJson& object, TPrint& print, std::string& error)
{
    TLineReader reader(object, error);
    const TJson* library = object.Find("library");
    if (library == nullptr || library->kind != EKind::String ||
        (library->text != "vaxo_flash" && library->text != "zentu_flash"))
        return reader.Fail("\"library\" is neither \"vaxo_flash\" nor \"zentu_flash\"");
    print.library = library->text == "vaxo_flash" ? ELibrary::Vaxo : ELibrary::Zentu;
    return reader.Time("t", print.t) && reader.Thread(print.thread) &&
           reader.Bytes(*object.Find("print"), "\"print\"", print.text);
}

// One line after the header; false with the reason.
bool ReadEntry(const TJson& object, size_t line, TRecording& recording, std::vector<TPrint>& pending,
               std::string& error)
{
    // Nothing may follow the end line except blank lines, which ReadRecording drops before they
    // get here.
    if (recording.ended) {
        error = "a line after the end line";
        return false;
    }
    if (object.Find("call") != nullptr) {
        TCall call;
        call.line = line;
        if (!ReadCall(object, call, error))
            return false;
        // Prints are taken over only once the call has been read in full. If the call line fails
        // as a cut last line, they stay pending and end up in trailingPrints.
        call.prints = std::move(pending);
        // A vector that was moved from has no promised content, so it is emptied before the next
        // prints are collected.
        pending.clear();
        // A completed programming call settles the begin before it; other calls leave it standing.
        // What remains after the last line is a programming call without its result.
        if (call.function->program)
            recording.unfinished.reset();
        recording.calls.push_back(std::move(call));
    } else if (object.Find("print") != nullptr) {
        TPrint print;
        print.line = line;
        if (!ReadPrint(object, print, error))
            return false;
        pending.push_back(std::move(print));
    } else if (object.Find("begin") != nullptr) {
        TBegin begin;
        begin.line = line;
        if (!ReadBegin(object, begin, error))
            return false;
        // Replaces an earlier begin that is still open, so only the latest one is kept.
        recording.unfinished = std::move(begin);
    } else if (const TJson* end = object.Find("end"); end != nullptr) {
        double t = 0;
        TLineReader reader(object, error);
        if (end->kind != EKind::Bool || !end->boolean)
            return reader.Fail("\"end\" is not true");
        if (!reader.Time("t", t))
            return false;
        recording.ended = true;
    } else {
        error = "neither a call, a print, a begin nor the end";
        return false;
    }
    return true;
}

} // namespace

// On failure the recording may already hold the lines read before the faulty one, so the caller
// should use it only when the result is true.
bool ReadRecording(std::string_view text, TRecording& recording, std::string& error)
{
    recording = TRecording{};
    std::vector<TPrint> pending;
    bool headerRead = false;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        const bool complete = end != std::string_view::npos;
        if (!complete)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // For a last line without a line break this gives text.size() + 1, which ends the loop
        // just as well.
        start = end + 1;
        // Blank lines are counted too, so the number in a message is the one an editor shows.
        ++lineNumber;
        // Accepts files with Windows line ends; the carriage return is not part of the line.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        TJson object;
        std::string reason;
        bool read = ParseJson(line, object, reason);
        if (read && object.kind != EKind::Object) {
            reason = "not a JSON object";
            read = false;
        }
        if (!read && !headerRead) {
            reason.insert(0, "this is not a recording of zentuflash (");
            reason += ')';
        }
        if (read)
            read = headerRead ? ReadEntry(object, lineNumber, recording, pending, reason)
                              : ReadHeader(object, recording.header, reason);
        // Only a line without its line break can have been cut, so a faulty last line that has one
        // is an error. Any failure counts here, not just broken JSON, and the reason is dropped.
        // The header gets no such leniency, because nothing can be read without it.
        if (!read && !complete && headerRead) {
            recording.lastLineCut = true;
            break;
        }
        if (!read) {
            error = "line " + std::to_string(lineNumber) + ": " + reason;
            return false;
        }
        headerRead = true;
    }
    if (!headerRead) {
        error = "the recording is empty: it has no header line";
        return false;
    }
    // Prints that no later call line took.
    recording.trailingPrints = std::move(pending);
    return true;
}

} // namespace recording
