/*
 * Holds the file open with share mode 0, so other opens of it fail until the destructor closes the
 * handle.
 */
#include "tests/support/unreadable_file.h"

#include <QDir>

#include <windows.h>

TUnreadableFile::TUnreadableFile(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    // CREATE_ALWAYS creates the file or empties an existing one.
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(native.utf16()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // INVALID_HANDLE_VALUE is not null, so m_handle is set only on success.
    if (file == INVALID_HANDLE_VALUE)
        m_failure = QStringLiteral("cannot open %1 without sharing (error %2)").arg(native).arg(GetLastError());
    else
        m_handle = file;
}

TUnreadableFile::~TUnreadableFile()
{
    if (m_handle != nullptr)
        CloseHandle(m_handle);
}
