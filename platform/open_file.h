#pragma once
// Opening a document with the program the system associates with it.

#include <QString>

#include <functional>

namespace platform {

// Opens the file at an absolute path; no shell and no command line is built from it.
void OpenWithAssociatedProgram(const QString& path);

// Tests intercept the opening; an empty function opens for real again.
using OpenFileHandler = std::function<void(const QString& path)>;
void SetOpenFileHandler(OpenFileHandler handler);

} // namespace platform
