#pragma once
// Opening a package's release notes with the program the desktop associates
// with them. Apart from the lookup, for it needs the desktop's services.

#include <QString>

namespace packages {

// Opens the folder's release notes (ReleaseNotesPath) with their associated
// program, if the file is there.
void OpenReleaseNotes(const QString& workingDir, const QString& folder);

} // namespace packages
