#pragma once
// A small reader for package description files (Windows profile format):
// [section] headers and key=value lines, names compared without case.

#include <map>
#include <optional>
#include <string>

namespace zelsim {

class TIniFile {
public:
    // False when the file cannot be opened.
    bool Load(const std::string& path);
    std::optional<std::string> Value(const std::string& section, const std::string& key) const;
    // Decimal, or hexadecimal with 0x or $, as the program's profile reader takes them.
    std::optional<long long> Number(const std::string& section, const std::string& key) const;

private:
    std::map<std::string, std::string> m_values; // "section\nkey" in lower case
};

} // namespace zelsim
