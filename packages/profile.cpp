/*
 * Finds one key's value in the raw bytes of an ini file and turns it into text or a 32-bit number.
 * ReadProfileString walks the bytes line by line through ProfileText, which hides the encoding,
 * and decodes section lines and the lines inside the wanted section. The variants that take a path
 * load the file first and then run the same search, so a call per key reads the file again each
 * time. Absent or unparsable input travels as an empty optional until the integer readers put the
 * caller's default in its place.
 */
#include "packages/profile.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace packages {

namespace {

enum class Encoding { Local8Bit, Utf8, Utf16LE, Utf16BE };

// The file's text without its byte order mark. Lines are found on the raw
// bytes and only the lines that matter are decoded, so a large file is
// neither converted as a whole nor copied.
class ProfileText {
public:
    // Keeps a pointer into bytes and owns nothing, so the array must outlive this object and stay
    // unchanged.
    explicit ProfileText(const QByteArray& bytes)
    {
        const auto starts = [&bytes](const char* bom, qsizetype length) {
            return bytes.size() >= length && bytes.startsWith(QByteArrayView(bom, length));
        };
        qsizetype skip = 0;
        if (starts("\xEF\xBB\xBF", 3)) {
            m_encoding = Encoding::Utf8;
            skip = 3;
        } else if (starts("\xFF\xFE", 2)) {
            m_encoding = Encoding::Utf16LE;
            skip = 2;
        } else if (starts("\xFE\xFF", 2)) {
            m_encoding = Encoding::Utf16BE;
            skip = 2;
        }
        // Unsigned bytes matter: a signed char above 0x7F would be sign-extended when UnitAt joins
        // two of them.
        m_data = reinterpret_cast<const uchar*>(bytes.constData()) + skip;
        m_size = bytes.size() - skip;
        // With an even size UnitAt can read the byte after any even offset below m_size.
        if (IsUtf16())
            m_size &= ~qsizetype(1); // an odd last byte is no character
    }

    qsizetype Size() const { return m_size; }
    qsizetype Step() const { return IsUtf16() ? 2 : 1; }

    // The code unit at byte offset pos; for 8-bit text only its ASCII meaning counts.
    char16_t UnitAt(qsizetype pos) const
    {
        switch (m_encoding) {
        case Encoding::Utf16LE: return char16_t(m_data[pos] | (m_data[pos + 1] << 8));
        case Encoding::Utf16BE: return char16_t((m_data[pos] << 8) | m_data[pos + 1]);
        default: return m_data[pos];
        }
    }

    // Both offsets count bytes, to is exclusive, and for UTF-16 they must lie a whole number of
    // units apart.
    QString Decode(qsizetype from, qsizetype to) const
    {
        const auto* chars = reinterpret_cast<const char*>(m_data + from);
        const qsizetype length = to - from;
        switch (m_encoding) {
        case Encoding::Local8Bit: return QString::fromLocal8Bit(chars, length);
        case Encoding::Utf8: return QString::fromUtf8(chars, length);
        default: break;
        }
        // Built unit by unit through UnitAt, so neither the machine's byte order nor the alignment
        // of the data matters.
        QString text(length / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(UnitAt(from + 2 * i));
        return text;
    }

private:
    bool IsUtf16() const { return m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE; }

    Encoding m_encoding = Encoding::Local8Bit;
    const uchar* m_data = nullptr;
    qsizetype m_size = 0;
};

bool IsLineBreak(char16_t unit)
{
    return unit == u'\n' || unit == u'\r';
}

bool IsBlank(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == u'\v' || unit == u'\f';
}

QStringView Trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && IsBlank(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QStringView Unquoted(QStringView value)
{
    // The size test keeps a lone quote from serving as both the opening and the closing one. A
    // single pair comes off: ""x"" becomes "x".
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= u'0' && u <= u'9')
        digit = u - u'0';
    else if (u >= u'a' && u <= u'f')
        digit = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        digit = u - u'A' + 10;
    // Letters are rejected here for base 10: 'a' gives 10, which is not below 10. A character that
    // is no digit keeps -1.
    return digit < base ? digit : -1;
}

} // namespace

std::optional<QString> ReadProfileString(const QByteArray& fileBytes, QStringView section, QStringView key)
{
    const ProfileText text(fileBytes);
    const qsizetype size = text.Size();
    const qsizetype step = text.Step();
    bool inSection = false;
    for (qsizetype pos = 0; pos < size;) {
        // A CR LF pair ends the line at the CR; the LF then forms an empty line of its own, which
        // is skipped below.
        qsizetype end = pos;
        while (end < size && !IsLineBreak(text.UnitAt(end)))
            end += step;
        qsizetype first = pos;
        // Moves on before the first continue; otherwise a skipped line would be scanned again
        // without end.
        pos = end + step;
        while (first < end && IsBlank(text.UnitAt(first)))
            first += step;
        if (first == end)
            continue;
        const char16_t lead = text.UnitAt(first);
        if (lead == u';')
            continue;
        if (lead == u'[') {
            const QString line = text.Decode(first, end);
            const qsizetype close = line.indexOf(u']');
            // A '[' without its ']' is ignored as a line and does not end the section being read.
            if (close < 0)
                continue;
            if (inSection)
                return std::nullopt; // later sections of the same name are not searched
            // Text after the ']' is ignored. For "[default] x" close is 8, and the 7 characters
            // from index 1 are the name.
            inSection = Trimmed(QStringView(line).sliced(1, close - 1)).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const QString line = text.Decode(first, end);
        // The first '=' divides the line, so "a=b=c" has the key "a" and the value "b=c".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        if (Trimmed(QStringView(line).first(equals)).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // The value is read as a zero-terminated text: a NUL ends it, and the
        // quotes are looked for up to there. Quotes come off before the cut, as
        // the value is copied into the reader's buffer.
        QStringView value = Trimmed(QStringView(line).sliced(equals + 1));
        // Comes after trimming and before Unquoted: a value of "7" in quotes, then a NUL and more
        // text, is cut to the quoted part and gives 7.
        if (const qsizetype nul = value.indexOf(QChar(u'\0')); nul >= 0)
            value.truncate(nul);
        return Unquoted(value).left(kProfileValueMaxLength).toString();
    }
    return std::nullopt;
}

// An empty file gives an empty array, which is not the same as nothing: it was read, and a search
// in it finds no key.
std::optional<QByteArray> ReadProfileFile(const QString& path)
{
    // Only regular files: a directory, device or pipe must not block or be read forever.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns what it got before an error, so without this test part of a file would pass
    // for the whole.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QString> ReadProfileStringFromFile(const QString& path, QStringView section, QStringView key)
{
    const std::optional<QByteArray> bytes = ReadProfileFile(path);
    if (!bytes)
        return std::nullopt;
    return ReadProfileString(*bytes, section, key);
}

// Takes sign, prefix and digits in that order, and the digits must reach the end of the text:
// "-0x10" gives -16, "12 " gives nothing.
std::optional<int32_t> ParseProfileInt(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        // A plain "0" fails the i + 1 < n test and is read as a decimal zero.
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // No digits are left: the text was empty, a bare sign or a bare prefix such as "0x".
    if (i == n)
        return std::nullopt;
    // One more than the largest int32_t, because -2147483648 has the magnitude 2147483648.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Tested after each digit, so magnitude is at most 2^31 before the next step and times 16
        // plus 15 stays far inside 64 bits.
        if (magnitude > kLimit)
            return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // The limit above let 2147483648 through for the negative case; without a minus sign it is
    // refused here.
    if (value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(value);
}

int32_t ProfileInt(QStringView text, int32_t defaultValue)
{
    return ParseProfileInt(text).value_or(defaultValue);
}

// An absent key and a malformed number both give defaultValue, so the caller cannot tell them
// apart.
int32_t ReadProfileInt(const QByteArray& fileBytes, QStringView section, QStringView key, int32_t defaultValue)
{
    const std::optional<QString> text = ReadProfileString(fileBytes, section, key);
    return text ? ProfileInt(*text, defaultValue) : defaultValue;
}

int32_t ReadProfileIntFromFile(const QString& path, QStringView section, QStringView key, int32_t defaultValue)
{
    const std::optional<QString> text = ReadProfileStringFromFile(path, section, key);
    return text ? ProfileInt(*text, defaultValue) : defaultValue;
}

} // namespace packages
