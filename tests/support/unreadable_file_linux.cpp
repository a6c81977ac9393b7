#include "tests/support/unreadable_file.h"

#include "tests/support/test_support.h"

#include <QFile>

TUnreadableFile::TUnreadableFile(const QString& path)
{
    if (!QFile::link(FileWhoseReadFails(), path))
        m_failure = QStringLiteral("cannot link %1 to %2").arg(path, FileWhoseReadFails());
}

// The link goes with the folder it was made in.
TUnreadableFile::~TUnreadableFile() = default;
