/*
 * Turns a method call into D-Bus wire bytes, reads a received message's header back into fields,
 * and lists the socket paths in a bus address. Marshal appends through TWriter with its two
 * lengths left at zero and patches them once the sizes are known. Parse works out the whole
 * message's length from the fixed header, reports Incomplete until that many bytes are there, and
 * then walks the header fields with TReader. Nothing is sent or received here, and no state
 * outlives a call.
 */
#include "platform/dbus_wire_linux.h"

#include <QByteArrayView>

#include <cstring>

namespace platform::dbus_wire {

namespace {

// Header field codes.
constexpr uint8_t kPath = 1;
constexpr uint8_t kInterface = 2;
constexpr uint8_t kMember = 3;
constexpr uint8_t kReplySerial = 5;
constexpr uint8_t kDestination = 6;
constexpr uint8_t kSignature = 8;
constexpr uint8_t kUnixFds = 9;

// The bus refuses anything longer; a length past it is not a message.
constexpr uint32_t kMaxMessage = 128U * 1024U * 1024U;
constexpr qsizetype kFixedHeader = 16;

qsizetype Aligned(qsizetype offset, qsizetype alignment)
{
    // Rounds up to the next multiple: 13 with alignment 8 gives 20 / 8 * 8 = 16, and 16 stays 16.
    return (offset + alignment - 1) / alignment * alignment;
}

// Builds a little-endian message; alignment counts from the message's start.
class TWriter {
public:
    void Align(qsizetype alignment) { m_bytes.append(Aligned(m_bytes.size(), alignment) - m_bytes.size(), '\0'); }
    void Byte(uint8_t value) { m_bytes.append(char(value)); }
    void Word(uint32_t value)
    {
        Align(4);
        for (int shift = 0; shift < 32; shift += 8)
            Byte(uint8_t(value >> shift));
    }
    // Overwrites four bytes that are already written, without aligning or growing the message.
    void PutWord(qsizetype at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = char(uint8_t(value >> (8 * i)));
    }
    void String(const QByteArray& text)
    {
        // The length leaves out the closing NUL, which is written all the same.
        Word(uint32_t(text.size()));
        m_bytes.append(text);
        Byte(0);
    }
    void Signature(const QByteArray& text)
    {
        // A signature has a length of one byte and so needs no alignment, unlike a string.
        Byte(uint8_t(text.size()));
        m_bytes.append(text);
        Byte(0);
    }
    // A header field: its code and a variant of the given type.
    void Field(uint8_t code, char type, const QByteArray& value)
    {
        // Each field is a struct, and structs start on a multiple of 8.
        Align(8);
        Byte(code);
        Signature(QByteArray(1, type));
        if (type == 'g')
            Signature(value);
        else
            String(value);
    }
    qsizetype Size() const { return m_bytes.size(); }
    QByteArray Take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

// Reads a message in either byte order, never past its end.
class TReader {
public:
    // Reads are checked against end alone, so end must not exceed the array's size. The array is
    // held by reference and must outlive the reader.
    TReader(const QByteArray& bytes, qsizetype end, bool bigEndian) : m_bytes(bytes), m_end(end), m_big(bigEndian) {}

    qsizetype Offset() const { return m_at; }
    void Seek(qsizetype offset) { m_at = offset; }
    bool Align(qsizetype alignment)
    {
        // The offset moves even when the result is false, so a reader that has failed is not to be
        // read further.
        m_at = Aligned(m_at, alignment);
        return m_at <= m_end;
    }
    bool Byte(uint8_t& value)
    {
        if (m_at + 1 > m_end)
            return false;
        value = uint8_t(m_bytes[m_at++]);
        return true;
    }
    bool Word(uint32_t& value)
    {
        if (!Align(4) || m_at + 4 > m_end)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t byte = uint8_t(m_bytes[m_at + i]);
            value |= m_big ? byte << (8 * (3 - i)) : byte << (8 * i);
        }
        m_at += 4;
        return true;
    }
    // Text of the given length and its closing NUL.
    bool Text(uint32_t length, QByteArray* value)
    {
        // The bounds come first; the closing NUL may be looked at once its index is known to lie
        // before m_end.
        if (length > kMaxMessage || m_at + qsizetype(length) + 1 > m_end || m_bytes[m_at + length] != '\0')
            return false;
        if (value != nullptr)
            *value = m_bytes.mid(m_at, length);
        m_at += qsizetype(length) + 1;
        return true;
    }
    // A value of a header field's variant; only the types header fields use.
    bool Value(char type, QByteArray* text, uint32_t* word)
    {
        uint32_t length = 0;
        uint8_t shortLength = 0;
        switch (type) {
        // With no target the word goes into length and is dropped, which steps over a field nobody
        // asked for. Text does the same with a null pointer.
        case 'u': return Word(word != nullptr ? *word : length);
        case 's':
        case 'o': return Word(length) && Text(length, text);
        case 'g': return Byte(shortLength) && Text(shortLength, text);
        default: return false;
        }
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_end;
    bool m_big;
    qsizetype m_at = 0;
};

// The caller must have made sure that the four bytes are there. at has to be a multiple of 4, or
// Word would align past it and fail, giving 0.
uint32_t HeaderWord(const QByteArray& bytes, qsizetype at, bool bigEndian)
{
    TReader reader(bytes, at + 4, bigEndian);
    reader.Seek(at);
    uint32_t value = 0;
    reader.Word(value);
    return value;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%2f" and the like; false on a broken escape.
bool Unescape(QByteArrayView value, QByteArray& out)
{
    out.clear();
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out.append(value[i]);
            continue;
        }
        // An escape cut short by the end of the text gives -1 and fails below. "%2f" gives 2 * 16
        // + 15 = 47, the slash.
        const int high = i + 2 < value.size() ? HexDigit(value[i + 1]) : -1;
        const int low = i + 2 < value.size() ? HexDigit(value[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        out.append(char(high * 16 + low));
        i += 2;
    }
    return true;
}

} // namespace

QByteArray Marshal(const TMethodCall& call)
{
    TWriter writer;
    // Marks the message as little-endian, which is the order Word and PutWord write.
    writer.Byte('l');
    writer.Byte(uint8_t(TMessageType::MethodCall));
    writer.Byte(0); // flags: a reply is wanted
    writer.Byte(1); // protocol version
    writer.Word(0); // body length, filled in below
    writer.Word(call.serial);
    writer.Word(0); // length of the header fields, filled in below
    const qsizetype fieldsStart = writer.Size();
    writer.Field(kPath, 'o', call.path);
    writer.Field(kInterface, 's', call.interface);
    writer.Field(kMember, 's', call.member);
    writer.Field(kDestination, 's', call.destination);
    // A call without arguments has no body and so no signature; two arguments give "ss".
    if (!call.arguments.isEmpty())
        writer.Field(kSignature, 'g', QByteArray(call.arguments.size(), 's'));
    // Measured before the padding below, which does not count towards the length of the fields.
    writer.PutWord(12, uint32_t(writer.Size() - fieldsStart));
    writer.Align(8);
    const qsizetype bodyStart = writer.Size();
    for (const QByteArray& argument : call.arguments)
        writer.String(argument);
    writer.PutWord(4, uint32_t(writer.Size() - bodyStart));
    return writer.Take();
}

// message is left untouched until all its bytes have arrived. A malformed field can leave it
// partly filled, so use it after Complete only. On Complete, message.length is the offset at which
// a following message would begin.
TParse Parse(const QByteArray& bytes, TIncoming& message)
{
    if (bytes.size() < kFixedHeader)
        return TParse::Incomplete;
    const char order = bytes[0];
    if ((order != 'l' && order != 'B') || bytes[3] != 1)
        return TParse::Malformed;
    const bool big = order == 'B';
    const uint32_t bodyLength = HeaderWord(bytes, 4, big);
    const uint32_t fieldsLength = HeaderWord(bytes, 12, big);
    // Refused before the size test below, or a nonsense length would keep the caller waiting for
    // bytes that never come.
    if (bodyLength > kMaxMessage || fieldsLength > kMaxMessage)
        return TParse::Malformed;
    const qsizetype fieldsEnd = kFixedHeader + qsizetype(fieldsLength);
    // The body starts on a multiple of 8: with 61 bytes of fields they end at 77, the body starts
    // at 80, and a body of 8 makes the length 88.
    const qsizetype bodyStart = Aligned(fieldsEnd, 8);
    const qsizetype length = bodyStart + qsizetype(bodyLength);
    if (bytes.size() < length)
        return TParse::Incomplete;

    message = TIncoming();
    message.type = TMessageType(uint8_t(bytes[1]));
    message.length = length;
    TReader fields(bytes, fieldsEnd, big);
    fields.Seek(kFixedHeader);
    // The fields end where their length says, which need not be a multiple of 8.
    while (Aligned(fields.Offset(), 8) < fieldsEnd) {
        fields.Align(8);
        uint8_t code = 0;
        QByteArray type;
        uint8_t typeLength = 0;
        // One type character is all Value can read, and the check also guarantees that type[0]
        // exists.
        if (!fields.Byte(code) || !fields.Byte(typeLength) || typeLength != 1 || !fields.Text(typeLength, &type))
            return TParse::Malformed;
        // Fields with other codes are still read, since the next field can be found only by
        // stepping over this one.
        QByteArray* text = code == kSignature ? &message.signature : nullptr;
        uint32_t* word = code == kReplySerial ? &message.replySerial : code == kUnixFds ? &message.unixFds : nullptr;
        if (!fields.Value(type[0], text, word))
            return TParse::Malformed;
    }
    // Taken whatever the body's type is: for a body that begins with a string this is the string's
    // length, so check the signature before using it.
    if (bodyLength >= 4)
        message.firstWord = HeaderWord(bytes, bodyStart, big);
    return TParse::Complete;
}

// Keeps the order of the addresses and skips other transports:
// "unix:path=/tmp/a%20b,guid=1;tcp:host=x" gives the one path "/tmp/a b". A broken escape drops
// that pair, not the whole list.
QList<QByteArray> UnixSocketPaths(const QByteArray& addresses)
{
    QList<QByteArray> paths;
    for (const QByteArray& address : addresses.split(';')) {
        if (!address.startsWith("unix:"))
            continue;
        for (const QByteArray& pair : address.mid(5).split(',')) {
            QByteArray value;
            // The leading NUL added for an abstract name is how Linux tells such a socket from one
            // in the file system.
            if (pair.startsWith("path=") && Unescape(QByteArrayView(pair).sliced(5), value) && !value.isEmpty())
                paths << value;
            else if (pair.startsWith("abstract=") && Unescape(QByteArrayView(pair).sliced(9), value))
                paths << QByteArray(1, '\0') + value;
        }
    }
    return paths;
}

} // namespace platform::dbus_wire
