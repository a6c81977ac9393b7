#pragma once
// The process's working directory, against which every relative path resolves.

#include <QString>

namespace platform {

QString CurrentDirectory();
// Changes the working directory; a relative path is taken from the current one.
bool ChangeDirectory(const QString& path);

} // namespace platform
