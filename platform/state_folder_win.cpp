#include "platform/state_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString RunRecordsFolder()
{
    // The variable first, so a test or an administrator can point it elsewhere;
    // Qt's generic data folder is the same local application data folder.
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(base + QStringLiteral("/Quorin/zentuflash/runs"));
}

} // namespace platform
