/*
 * Converts between text and values for the rest of the simulator, working on bytes and keeping no
 * state between calls. The reading helpers cut, split and decode text, and where input can be
 * malformed they answer with an empty optional or false instead of throwing. The writing helpers
 * produce printable ASCII on one line. Unescape reads back everything that Quote writes for a
 * string, so a change to the escapes of one must be matched in the other.
 */
#include "sim/text_util.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace zelsim {

std::string Trim(const std::string& text)
{
    const char* space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string text)
{
    // The cast matters: tolower is undefined for negative values, which bytes from 0x80 up have
    // where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// Collects the digits as an unsigned magnitude and applies the sign last, so the range is
// symmetric: -INT64_MAX to INT64_MAX. "-0x10" gives -16, and a leading zero does not mean octal:
// "010" is 10.
std::optional<int64_t> ParseInteger(const std::string& raw)
{
    std::string text = Trim(raw);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    int base = 10;
    // A bare "0x" is too short for this branch, stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.erase(0, 2);
    }
    // Leading zeros count towards the 20 digits. A lone sign ends here as empty text.
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
            digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        else
            return std::nullopt;
        const uint64_t next = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // A product that wrapped no longer divides back to value. For 18446744073709551616 the
        // last step wraps to 0, and 0 / 10 differs from 1844674407370955161.
        if (next / static_cast<uint64_t>(base) != value)
            return std::nullopt;
        value = next;
    }
    if (value > static_cast<uint64_t>(INT64_MAX))
        return std::nullopt;
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    // Starting with one empty part means that the result is never empty: n separators give n + 1
    // parts, and empty text gives one.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last part has no separator after it, so it is added here.
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

bool Unescape(const std::string& raw, std::string& out, std::string& error)
{
    std::string text = raw;
    // Quotes go only as a pair, and the size test keeps a single quote character from counting as
    // both ends. Quoting lets a value keep blanks at its ends that trimming would remove.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) {
            error = "a backslash ends the text (write \\\\ for a backslash)";
            return false;
        }
        const char e = text[++i];
        switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // Both digits are checked first because stoi would accept a blank or sign, or throw.
            // In \x41 the index moves to the 1, and the loop then steps past it.
            if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                error = "\\x must be followed by two hexadecimal digits";
                return false;
            }
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        }
        default: error = std::string("unknown escape \\") + e; return false;
        }
    }
    return true;
}

// Inserted values are not scanned again, so a ${ inside them stays literal. With DIR unset,
// "${DIR:-/tmp}/state" gives "/tmp/state".
std::string ExpandEnvironment(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find("${", i);
        if (start == std::string::npos) {
            out += text.substr(i);
            break;
        }
        const size_t end = text.find('}', start);
        // An unclosed ${ is kept as written, along with the rest of the text.
        if (end == std::string::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, start - i);
        std::string name = text.substr(start + 2, end - start - 2);
        std::string fallback;
        const size_t dash = name.find(":-");
        if (dash != std::string::npos) {
            fallback = name.substr(dash + 2);
            name = name.substr(0, dash);
        }
        const char* value = std::getenv(name.c_str());
        // A variable that is set but empty counts as unset and yields the fallback, which is empty
        // if none was given.
        out += (value != nullptr && *value != '\0') ? std::string(value) : fallback;
        i = end + 1;
    }
    return out;
}

std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            // Control characters and bytes from 0x7f up become \xNN, so a line break or tab cannot
            // split a trace line; a tab is written \x09.
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Quote(const char* text)
{
    // Without quotes, a null pointer stays distinct from the text "null", which is written with
    // them.
    return text == nullptr ? std::string("null") : Quote(std::string(text));
}

// Two digits per byte, as in {01 ff}. A count of 0 gives {} without reading bytes.
std::string HexBytes(const uint8_t* bytes, size_t count)
{
    std::string out = "{";
    for (size_t i = 0; i < count; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        if (i > 0)
            out += ' ';
        out += hex;
    }
    return out + "}";
}

} // namespace zelsim
