#pragma once
// The stand-in device libraries of tests/fakes, for the tests of the loader and
// of the program's start. Needs ZF_FAKES_DIR, the folder holding the sets
// "full" (every function) and "partial" (zentu_flash lacking matchIniZentu).

#include <QDir>
#include <QFile>
#include <QStringList>

// Copies the named libraries of a set into folder; false when one could not be copied.
inline bool CopyFakes(const QString& fakeSet, const QStringList& files, const QString& folder)
{
    for (const QString& file : files) {
        if (!QFile::copy(QStringLiteral(ZF_FAKES_DIR "/") + fakeSet + QLatin1Char('/') + file,
                         QDir(folder).filePath(file)))
            return false;
    }
    return true;
}
