#pragma once
// The order of firmware versions: "w3.w2.w0" as the list shows a device's
// firmware and "major.minor.build" as a package declares it, compared part by
// part as numbers, so 3.10.2 is newer than 3.9.15.

#include <QString>

#include <optional>

namespace packages {

// Negative when a is older than b, 0 when they are the same version, positive
// when a is newer. A missing part counts as 0 (3.1 is 3.1.0). Nothing when
// either is not a version: empty, an empty part, or a part that is not a
// decimal number without sign.
std::optional<int> CompareVersions(const QString& a, const QString& b);

} // namespace packages
