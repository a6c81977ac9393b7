/*
 * Hands the process-wide working directory to QDir, which reports failure as false.
 */
#include "platform/working_dir.h"

#include <QDir>

namespace platform {

QString CurrentDirectory()
{
    return QDir::currentPath();
}

bool ChangeDirectory(const QString& path)
{
    return QDir::setCurrent(path);
}

} // namespace platform
