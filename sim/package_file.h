#pragma once
// What the simulated flashing libraries read from a package description file:
// section [sim] (Identities, Image) and the version in section [default].

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelsim {

struct TPackageFile {
    bool readable = false;
    std::vector<std::vector<int32_t>> identities; // each entry id1:id2 or id1:id2:id3
    std::string image;
    std::optional<long long> major, minor, build;

    bool Declares(const int32_t* ids, size_t count) const;
};

TPackageFile ReadPackageFile(const std::string& path);

} // namespace zelsim
