#pragma once
// Opening a document with the program the system associates with it.

#include <QString>

#include <functional>

namespace platform {

// Opens the file (or folder) at an absolute path; no shell and no command line
// is built from it. False when the system has no program to open it with (no
// file manager installed, say).
bool OpenWithAssociatedProgram(const QString& path);

// Tests intercept the opening and say whether it worked; an empty function
// opens for real again.
using OpenFileHandler = std::function<bool(const QString& path)>;
void SetOpenFileHandler(OpenFileHandler handler);

} // namespace platform
