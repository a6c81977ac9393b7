#pragma once
// Reading package description files the way the Windows profile functions read
// ini files, so a package behaves the same on every platform:
// - section and key names compare without case; only the first section of a
//   name is searched and the first key of a name in it wins;
// - spaces and tabs around names and values are ignored; a value in matching
//   single or double quotes loses them; ';' starts a comment only at the start
//   of a line, so everything after '=' is the value;
// - a NUL ends the value (blanks before it stay), and only the part before it
//   counts for the quotes;
// - a value is cut to kProfileValueMaxLength characters;
// - the file is 8-bit text in the local encoding unless a byte order mark says
//   UTF-8, UTF-16 LE or UTF-16 BE.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace packages {

// The reader's buffer holds 2,048 characters including the terminating zero.
constexpr qsizetype kProfileValueMaxLength = 2047;

// The value of key in section, or nothing when the section or key is absent.
std::optional<QString> ReadProfileString(const QByteArray& fileBytes, QStringView section, QStringView key);

// As above, reading the file at path; a missing or unreadable file, or one that
// is not a regular file, gives nothing.
std::optional<QString> ReadProfileStringFromFile(const QString& path, QStringView section, QStringView key);

// A profile value as an integer: decimal with an optional sign, or hexadecimal
// after "0x", "0X" or "$" (the sign may stand before the prefix). Nothing for
// anything else, including values outside the signed 32-bit range.
std::optional<int32_t> ParseProfileInt(QStringView text);

// ParseProfileInt with defaultValue for text that is no integer.
int32_t ProfileInt(QStringView text, int32_t defaultValue = -1);

// The value of key in section as an integer; defaultValue when it is absent or no integer.
int32_t ReadProfileInt(const QByteArray& fileBytes, QStringView section, QStringView key, int32_t defaultValue);
int32_t ReadProfileIntFromFile(const QString& path, QStringView section, QStringView key, int32_t defaultValue);

// The whole file, or nothing when it is missing, unreadable or not a regular
// file; for reading several keys from one file.
std::optional<QByteArray> ReadProfileFile(const QString& path);

} // namespace packages
