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

void OpenWithAssociatedProgram(const QString& path)
{
    if (Handler()) {
        Handler()(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace platform
