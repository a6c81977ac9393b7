/*
 * Reads one JSON value into a tree of TJson and writes the strings and numbers that a recording's
 * lines are made of. Reading is by recursive descent: ParseJson starts a TParser, Value chooses by
 * the first character, and objects and arrays call Value again for their contents. All steps share
 * one position and one error text, and a false result goes straight up to Document, which adds the
 * column. Writing knows two kinds of string: UTF-8 text kept as it is, and raw bytes written as
 * the characters U+0000 to U+00FF, which BytesFromJsonText turns back.
 */
#include "devlibs/recording_json.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace recording {

namespace {

// A recording's lines nest three levels deep; more is not ours.
constexpr int kMaxDepth = 16;

// Code 0xe9 takes the second branch: 0xc0 | 3 and 0x80 | 0x29 give the bytes c3 a9. Surrogates are
// not refused here; Escape has joined or rejected them before.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// Decodes one UTF-8 character at pos; false for a malformed, overlong or surrogate one.
bool DecodeUtf8(std::string_view text, size_t& pos, uint32_t& code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // The caller makes sure that pos is inside the text. On failure pos stays where it was, so an
    // error can name the start of the bad character.
    const unsigned char first = byte(pos);
    size_t length = 0;
    uint32_t minimum = 0;
    if (first < 0x80) {
        code = first;
        ++pos;
        return true;
    }
    if ((first & 0xe0) == 0xc0) {
        // The minimum is the smallest code that needs this many bytes. The pair c0 80 decodes to
        // 0, which is below 0x80, and is refused as overlong.
        length = 2;
        code = first & 0x1f;
        minimum = 0x80;
    } else if ((first & 0xf0) == 0xe0) {
        length = 3;
        code = first & 0x0f;
        minimum = 0x800;
    } else if ((first & 0xf8) == 0xf0) {
        length = 4;
        code = first & 0x07;
        minimum = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xbf) or a byte from 0xf8 up cannot begin a character.
        return false;
    }
    // The character is cut off by the end of the text; this must be known before its further bytes
    // are read.
    if (pos + length > text.size())
        return false;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xc0) != 0x80)
            return false;
        code = (code << 6) | (byte(pos + i) & 0x3f);
    }
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return false;
    pos += length;
    return true;
}

// Each reading method starts with m_pos on, or just behind, the character that led to it, and on
// success leaves it behind what it read. The parser only views the text, which must outlive it.
class TParser {
public:
    explicit TParser(std::string_view text) : m_text(text) {}

    bool Document(TJson& value, std::string& error)
    {
        SkipSpace();
        if (!Value(value, 0))
            return Fail(error);
        SkipSpace();
        // Only white space may follow, so two objects on one line are an error.
        if (m_pos != m_text.size()) {
            m_error = "text after the value";
            return Fail(error);
        }
        return true;
    }

private:
    bool Fail(std::string& error) const
    {
        // Columns count bytes from 1, not characters. The position is where reading stopped, which
        // can be just behind the faulty part: for a key given twice it is after the key.
        error = m_error + " at column " + std::to_string(m_pos + 1);
        return false;
    }

    bool Error(const char* what)
    {
        m_error = what;
        return false;
    }

    void SkipSpace()
    {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' || m_text[m_pos] == '\n'))
            ++m_pos;
    }

    bool Literal(std::string_view word)
    {
        // Only the word itself is compared. In "truex" the word passes, and the x fails
        // afterwards, where the caller expects a comma, a bracket or the end.
        if (m_text.substr(m_pos, word.size()) != word)
            return Error("not a JSON value");
        m_pos += word.size();
        return true;
    }

    bool Value(TJson& value, int depth)
    {
        // The outermost value has depth 0, so depth 16 still passes and 17 fails. The limit keeps
        // a long row of opening brackets from using up the stack.
        if (depth > kMaxDepth)
            return Error("nested too deeply");
        if (m_pos >= m_text.size())
            return Error("a value is missing");
        switch (m_text[m_pos]) {
        case '{': return Object(value, depth);
        case '[': return Array(value, depth);
        case '"': value.kind = TJson::EKind::String; return String(value.text);
        case 't':
            value.kind = TJson::EKind::Bool;
            value.boolean = true;
            return Literal("true");
        case 'f': value.kind = TJson::EKind::Bool; return Literal("false");
        case 'n': value.kind = TJson::EKind::Null; return Literal("null");
        // Anything else is tried as a number, so a stray character ends there as "not a JSON
        // value".
        default: return Number(value);
        }
    }

    bool Object(TJson& value, int depth)
    {
        value.kind = TJson::EKind::Object;
        ++m_pos;
        SkipSpace();
        // The empty object is dealt with before the loop, so that a closing brace is not accepted
        // after a comma: {"a":1,} fails with "a key is missing".
        if (m_pos < m_text.size() && m_text[m_pos] == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            std::string key;
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return Error("a key is missing");
            if (!String(key))
                return false;
            // Find looks through the members read so far. It runs before the value is read, so the
            // second value of a repeated key never gets into the tree.
            if (value.Find(key) != nullptr)
                return Error("a key given twice");
            SkipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                return Error("':' is missing");
            ++m_pos;
            SkipSpace();
            TJson member;
            if (!Value(member, depth + 1))
                return false;
            // Members keep the order of the text.
            value.members.push_back({std::move(key), std::move(member)});
            SkipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == '}') {
                ++m_pos;
                return true;
            }
            return Error("',' or '}' is missing");
        }
    }

    bool Array(TJson& value, int depth)
    {
        value.kind = TJson::EKind::Array;
        ++m_pos;
        SkipSpace();
        // As with objects, only an array without items may close here. In [1,] the bracket after
        // the comma reaches Number and is refused.
        if (m_pos < m_text.size() && m_text[m_pos] == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            TJson item;
            if (!Value(item, depth + 1))
                return false;
            value.items.push_back(std::move(item));
            SkipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == ']') {
                ++m_pos;
                return true;
            }
            return Error("',' or ']' is missing");
        }
    }

    bool Hex4(uint32_t& code)
    {
        // All four digits must be there before the first is read, so the loop needs no test for
        // the end.
        if (m_pos + 4 > m_text.size())
            return Error("a \\u escape is cut");
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return Error("a bad \\u escape");
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    bool Escape(std::string& out)
    {
        if (m_pos >= m_text.size())
            return Error("an escape is cut");
        // The backslash is already behind m_pos; this takes the letter after it.
        const char c = m_text[m_pos++];
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return Error("an unknown escape");
        }
        uint32_t code = 0;
        if (!Hex4(code))
            return false;
        // A low surrogate has a meaning only after a high one, and that pair is read together
        // below.
        if (code >= 0xdc00 && code <= 0xdfff)
            return Error("a lone low surrogate");
        if (code >= 0xd800 && code <= 0xdbff) {
            uint32_t low = 0;
            if (m_text.substr(m_pos, 2) != "\\u")
                return Error("a lone high surrogate");
            m_pos += 2;
            if (!Hex4(low))
                return false;
            if (low < 0xdc00 || low > 0xdfff)
                return Error("a lone high surrogate");
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        }
        AppendUtf8(out, code);
        return true;
    }

    // Appends to out without clearing it, so the caller must pass an empty string.
    bool String(std::string& out)
    {
        ++m_pos; // the opening quote
        for (;;) {
            if (m_pos >= m_text.size())
                return Error("a string is not closed");
            const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c == '\\') {
                ++m_pos;
                if (!Escape(out))
                    return false;
            } else if (c < 0x20) {
                // JSON wants control characters escaped, so a raw line feed inside a string is an
                // error.
                return Error("a control character in a string");
            } else {
                const size_t start = m_pos;
                uint32_t code = 0;
                // This checks the character and moves m_pos past it. The code itself is not
                // needed, as the original bytes are copied.
                if (!DecodeUtf8(m_text, m_pos, code))
                    return Error("a string that is not UTF-8");
                out.append(m_text.substr(start, m_pos - start));
            }
        }
    }

    // The form is checked by hand first, because from_chars is laxer than JSON: it would take 012,
    // for one. Only then is the whole stretch converted.
    bool Number(TJson& value)
    {
        const size_t start = m_pos;
        const auto digits = [&] {
            const size_t from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            return m_pos > from;
        };
        if (m_pos < m_text.size() && m_text[m_pos] == '-')
            ++m_pos;
        const size_t intStart = m_pos;
        if (!digits())
            return Error("not a JSON value");
        // Fails 012 and -012 but passes 0, -0 and 0.5, where the part before the point is one
        // digit long.
        if (m_text[intStart] == '0' && m_pos - intStart > 1)
            return Error("a number with a leading zero");
        // This goes by how the number is written, not by its value: 1.0 and 1e3 are not integral.
        bool integral = true;
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            integral = false;
            if (!digits())
                return Error("a number without digits after its point");
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            integral = false;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (!digits())
                return Error("a number without digits in its exponent");
        }
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_pos;
        value.kind = TJson::EKind::Number;
        if (integral) {
            const auto parsed = std::from_chars(first, last, value.integer);
            // An integer too large for value.integer is no error. It only leaves integral false,
            // and the number can still be read from value.number, so integral must be tested
            // before integer is used.
            value.integral = parsed.ec == std::errc() && parsed.ptr == last;
        }
        // Done for integers as well, so value.number is set for every number that is accepted. One
        // such as 1e999 is refused as out of range.
        const auto parsed = std::from_chars(first, last, value.number);
        if (parsed.ec == std::errc::result_out_of_range || !std::isfinite(value.number))
            return Error("a number out of range");
        if (parsed.ec != std::errc() || parsed.ptr != last)
            return Error("not a number");
        return true;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    std::string m_error;
};

const char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, unsigned char c)
{
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0x0f];
    }
}

} // namespace

// Gives null when the key is absent. The pointer leads into members and is good only until that
// vector changes.
const TJson* TJson::Find(std::string_view key) const
{
    for (const TJsonMember& member : members) {
        if (member.key == key)
            return &member.value;
    }
    return nullptr;
}

bool ParseJson(std::string_view text, TJson& value, std::string& error)
{
    // The parser appends to what it finds, so leftovers of an earlier parse would mix with the new
    // value. After a failure, value may hold the part read so far.
    value = TJson{};
    return TParser(text).Document(value, error);
}

void AppendBytesString(std::string& out, std::string_view bytes)
{
    out += '"';
    for (const char byte : bytes) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
            out += byte;
        else
            AppendEscaped(out, c);
    }
    out += '"';
}

void AppendUtf8String(std::string& out, std::string_view text)
{
    out += '"';
    for (const char byte : text) {
        const unsigned char c = static_cast<unsigned char>(byte);
        // Bytes from 0x80 up are copied unchecked, so the text must already be UTF-8; the parser
        // refuses a string that is not.
        if ((c >= 0x20 && c != '"' && c != '\\' && c != 0x7f) || c >= 0x80)
            out += byte;
        else
            AppendEscaped(out, c);
    }
    out += '"';
}

bool BytesFromJsonText(std::string_view utf8, std::string& bytes)
{
    bytes.clear();
    for (size_t pos = 0; pos < utf8.size();) {
        uint32_t code = 0;
        // The reverse of AppendBytesString, once the parser has resolved the escapes: the UTF-8
        // pair c3 a9 is code 0xe9 and gives the single byte e9. A code above 0xff stands for no
        // byte, so the text was not written that way; bytes then holds what came before it.
        if (!DecodeUtf8(utf8, pos, code) || code > 0xff)
            return false;
        bytes += static_cast<char>(code);
    }
    return true;
}

void AppendFixed3(std::string& out, double value)
{
    char text[64];
    // to_chars takes no notice of the locale, so the decimal sign is a point everywhere. 12.3451
    // is written 12.345, and 5 is written 5.000.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    // A value with too many digits for the 64 characters, such as 1e70, is written as 0, which
    // keeps the line readable as JSON.
    if (written.ec != std::errc()) {
        out += '0';
        return;
    }
    out.append(text, written.ptr);
}

void AppendInteger(std::string& out, int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and its error is not tested.
    char text[24];
    const auto written = std::to_chars(text, text + sizeof text, value);
    out.append(text, written.ptr);
}

} // namespace recording
