#pragma once
// Small text helpers shared by the scenario parser, the ini reader and the trace.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelsim {

std::string Trim(const std::string& text);
std::string Lower(std::string text);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// Decimal, or hexadecimal with 0x; an optional leading minus. Whole text only.
std::optional<int64_t> ParseInteger(const std::string& text);

// Splits at every separator, keeping empty parts ("1..2" gives 1, "", 2).
std::vector<std::string> Split(const std::string& text, char separator);

// Splits at spaces, tabs and commas, dropping empty parts.
std::vector<std::string> SplitList(const std::string& text);

// Removes surrounding double quotes and resolves \\ \" \n \r \t \xNN; false on a bad escape.
bool Unescape(const std::string& text, std::string& out, std::string& error);

// Replaces ${NAME} and ${NAME:-fallback} by the environment's value.
std::string ExpandEnvironment(const std::string& text);

// The trace's quoted form of 8-bit text: "..." with \\ \" and \xNN for other bytes.
std::string Quote(const char* text);
std::string Quote(const std::string& text);
std::string HexBytes(const uint8_t* bytes, size_t count);

} // namespace zelsim
