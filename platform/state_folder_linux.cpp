#include "platform/state_folder.h"

#include <QDir>

namespace platform {

QString RunRecordsFolder()
{
    // A relative value is invalid by the base directory rules and is ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/zentuflash/runs"));
}

} // namespace platform
