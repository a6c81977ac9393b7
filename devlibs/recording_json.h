#pragma once
// The little JSON that a recording line needs: a strict reader of one value
// and the writers of its strings and numbers. Plain C++ without Qt, so that
// the simulated libraries read recordings with the same code.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

struct TJsonMember;

struct TJson {
    enum class EKind { Null, Bool, Number, String, Array, Object };
    EKind kind = EKind::Null;
    bool boolean = false;
    double number = 0;
    bool integral = false; // a number written without fraction or exponent that fits in 64 bits
    int64_t integer = 0;   // its value then
    std::string text;      // a string, in UTF-8
    std::vector<TJson> items;
    std::vector<TJsonMember> members;

    // The member named key of an object, or null.
    const TJson* Find(std::string_view key) const;
};

struct TJsonMember {
    std::string key;
    TJson value;
};

// Reads one JSON value that fills the whole text (white space around it
// allowed). Strings must be valid UTF-8; an object may not name a key twice;
// nesting is limited. False with the reason in error.
bool ParseJson(std::string_view text, TJson& value, std::string& error);

// Appends text as a JSON string. Bytes: every byte stands for the character
// of the same code (U+0000..U+00FF), written as \u00XX when it is not
// printable ASCII, so that 8-bit library text survives whatever its code page.
// Utf8: the text is UTF-8 and stays as it is, control characters escaped.
void AppendBytesString(std::string& out, std::string_view bytes);
void AppendUtf8String(std::string& out, std::string_view text);

// Undoes AppendBytesString: false when a character lies above U+00FF.
bool BytesFromJsonText(std::string_view utf8, std::string& bytes);

// A number with three decimals, whatever the C locale says.
void AppendFixed3(std::string& out, double value);
void AppendInteger(std::string& out, int64_t value);

} // namespace recording
