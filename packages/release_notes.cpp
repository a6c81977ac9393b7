#include "packages/release_notes.h"

#include "packages/firmware_folder.h"
#include "platform/open_file.h"

#include <QFileInfo>

namespace packages {

void OpenReleaseNotes(const QString& workingDir, const QString& folder)
{
    // A missing file opens nothing and, as before, tells nothing; asking the
    // desktop to open it anyway could bring up its own error dialog.
    const QString path = ReleaseNotesPath(workingDir, folder);
    if (QFileInfo(path).isFile())
        platform::OpenWithAssociatedProgram(path);
}

} // namespace packages
