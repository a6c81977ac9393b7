/*
 * Passes a path to the one process-wide handler if set, otherwise to the desktop's URL service.
 */
#include "platform/open_file.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace platform {

namespace {
OpenFileHandler& Handler()
{
    static OpenFileHandler handler;
    return handler;
}
} // namespace

void SetOpenFileHandler(OpenFileHandler handler)
{
    Handler() = std::move(handler);
}

bool OpenWithAssociatedProgram(const QString& path)
{
    if (Handler())
        return Handler()(path);
    // fromLocalFile keeps a '#' in a file name from starting a URL fragment.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace platform
