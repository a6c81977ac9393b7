#pragma once
// Puts a file that cannot be read at a path, for as long as the guard lives: on
// Linux a link to a file whose every read fails (FileWhoseReadFails()), on
// Windows a file held open without sharing, as an editor or a virus scanner
// may hold one.

#include <QString>

class TUnreadableFile {
public:
    explicit TUnreadableFile(const QString& path);
    ~TUnreadableFile();
    TUnreadableFile(const TUnreadableFile&) = delete;
    TUnreadableFile& operator=(const TUnreadableFile&) = delete;

    // Empty when the file is unreadable now; else why it could not be made so.
    QString Failure() const { return m_failure; }

private:
    QString m_failure;
    void* m_handle = nullptr;
};
