// Feeds arbitrary bytes to the profile reader as a package description file
// and its values to the integer conversion, checking what must always hold.
// Input: optionally "<section>\0<key>\0" within the first 64 bytes, then the
// file's bytes; without that header the usual version keys are looked up.

#include "packages/profile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace packages;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

void CheckInt(QStringView text)
{
    const std::optional<int32_t> value = ParseProfileInt(text);
    Check(ProfileInt(text, 12345) == value.value_or(12345));
    if (!value)
        return;
    // Whatever was accepted is a number that reads back the same in every form.
    const int64_t v = *value;
    const QString sign = v < 0 ? QStringLiteral("-") : QString();
    const int64_t magnitude = v < 0 ? -v : v;
    Check(ParseProfileInt(QString::number(v)) == value);
    Check(ParseProfileInt(sign + QStringLiteral("0x") + QString::number(magnitude, 16)) == value);
    Check(ParseProfileInt(sign + QStringLiteral("$") + QString::number(magnitude, 16).toUpper()) == value);
}

void Lookup(const QByteArray& file, const QString& section, const QString& key)
{
    const std::optional<QString> value = ReadProfileString(file, section, key);
    if (value) {
        Check(value->size() <= kProfileValueMaxLength);
        Check(!value->contains(QLatin1Char('\n')) && !value->contains(QLatin1Char('\r')));
        Check(!value->contains(QChar(u'\0'))); // a NUL ends a value
        CheckInt(*value);
        Check(ReadProfileInt(file, section, key, 12345) == ProfileInt(*value, 12345));
    } else {
        Check(ReadProfileInt(file, section, key, 12345) == 12345);
    }
    // Names compare without case.
    if (IsAscii(section) && IsAscii(key))
        Check(ReadProfileString(file, section.toUpper(), key.toLower()) == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype firstNul = input.indexOf('\0');
    const qsizetype secondNul = firstNul >= 0 ? input.indexOf('\0', firstNul + 1) : -1;
    if (secondNul >= 0 && secondNul < 64) {
        const QString section = QString::fromLatin1(input.first(firstNul));
        const QString key = QString::fromLatin1(input.mid(firstNul + 1, secondNul - firstNul - 1));
        Lookup(input.mid(secondNul + 1), section, key);
    } else {
        for (const char* key : {"MajorVersion", "MinorVersion", "BuildNumber"})
            Lookup(input, QStringLiteral("default"), QString::fromLatin1(key));
        Lookup(input, QStringLiteral("sim"), QStringLiteral("Identities"));
    }
    if (size <= 64)
        CheckInt(QString::fromLatin1(input));
    return 0;
}
