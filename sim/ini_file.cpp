#include "sim/ini_file.h"

#include "sim/text_util.h"

#include <fstream>

namespace zelsim {

bool TIniFile::Load(const std::string& path)
{
    // Binary: in text mode the Windows C library ends a file at its first
    // Ctrl-Z byte. Line ends lose their CR in Trim().
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string line;
    std::string section;
    while (std::getline(file, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = Lower(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = section + '\n' + Lower(Trim(line.substr(0, equals)));
        m_values.emplace(key, Trim(line.substr(equals + 1))); // the first one wins, as in a profile
    }
    return true;
}

std::optional<std::string> TIniFile::Value(const std::string& section, const std::string& key) const
{
    const auto found = m_values.find(Lower(section) + '\n' + Lower(key));
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

std::optional<long long> TIniFile::Number(const std::string& section, const std::string& key) const
{
    auto text = Value(section, key);
    if (!text)
        return std::nullopt;
    if (!text->empty() && (*text)[0] == '$')
        text = "0x" + text->substr(1);
    const auto number = ParseInteger(*text);
    return number ? std::optional<long long>(*number) : std::nullopt;
}

} // namespace zelsim
