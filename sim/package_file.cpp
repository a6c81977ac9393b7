/*
 * Turns a package description file into a TPackageFile and tests a device identity against the
 * identities it lists. A file that cannot be opened gives a package with readable false, while
 * missing or malformed values only leave their fields empty, so callers have to check what they
 * need.
 */
#include "sim/package_file.h"

#include "sim/ini_file.h"
#include "sim/text_util.h"

namespace zelsim {

bool TPackageFile::Declares(const int32_t* ids, size_t count) const
{
    for (const auto& entry : identities) {
        // Entries of another length never match: 5:7 does not fit a device asked about with 5, 7,
        // 0.
        if (entry.size() != count)
            continue;
        bool same = true;
        for (size_t i = 0; i < count; ++i)
            same = same && entry[i] == ids[i];
        if (same)
            return true;
    }
    return false;
}

TPackageFile ReadPackageFile(const std::string& path)
{
    TPackageFile package;
    TIniFile ini;
    if (!ini.Load(path))
        return package;
    package.readable = true;
    for (const std::string& entry : SplitList(ini.Value("sim", "Identities").value_or(""))) {
        std::vector<int32_t> values;
        bool valid = true;
        for (const std::string& part : Split(entry, ':')) {
            const auto number = ParseInteger(part);
            // Signed and unsigned spellings of the same 32 bits are both accepted, so -1 and
            // 4294967295 are stored alike as -1. One bad part drops the whole entry, not just that
            // part.
            valid = valid && number && *number >= INT32_MIN && *number <= UINT32_MAX;
            if (valid)
                values.push_back(static_cast<int32_t>(static_cast<uint32_t>(*number)));
        }
        if (valid)
            package.identities.push_back(values);
    }
    package.image = ini.Value("sim", "Image").value_or("");
    package.major = ini.Number("default", "MajorVersion");
    package.minor = ini.Number("default", "MinorVersion");
    package.build = ini.Number("default", "BuildNumber");
    return package;
}

} // namespace zelsim
