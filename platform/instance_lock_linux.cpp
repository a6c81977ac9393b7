#include "platform/instance_lock.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <optional>

namespace platform {

struct TInstanceLock::TImpl {
    std::optional<QLockFile> file;
    bool held = true;
};

TInstanceLock::TInstanceLock() : m_impl(new TImpl)
{
    // The runtime folder belongs to the user and is emptied at logout.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return;
    m_impl->file.emplace(QDir(folder).filePath(QStringLiteral("zentuflash_gui.lock")));
    // A wizard may run for hours; only a lock whose process is gone is stale
    // (QLockFile checks the process id and the program's name).
    m_impl->file->setStaleLockTime(0);
    // A folder that cannot hold the lock does not keep the wizard from running.
    m_impl->held = m_impl->file->tryLock(0) || m_impl->file->error() != QLockFile::LockFailedError;
}

TInstanceLock::~TInstanceLock() = default;

bool TInstanceLock::IsHeld() const
{
    return m_impl->held;
}

} // namespace platform
