#pragma once
// The few D-Bus messages the sleep inhibitor exchanges, in the bus's wire
// format. The inhibitor talks to the system bus on a socket of its own: a
// library connection does its handshake without a time limit, and a bus that
// never answers would hold the window with it.

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace platform::dbus_wire {

// A method call whose arguments are all strings ("s" each).
struct TMethodCall {
    uint32_t serial = 0;
    QByteArray destination;
    QByteArray path;
    QByteArray interface;
    QByteArray member;
    QList<QByteArray> arguments;
};

QByteArray Marshal(const TMethodCall& call);

enum class TMessageType : uint8_t { Invalid = 0, MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };

// What the inhibitor reads of a message that came in.
struct TIncoming {
    TMessageType type = TMessageType::Invalid;
    uint32_t replySerial = 0; // 0: not a reply
    uint32_t unixFds = 0;     // descriptors that came with it
    QByteArray signature;     // of the body
    uint32_t firstWord = 0;   // the body's first 32-bit value, if it has one (a descriptor's index)
    qsizetype length = 0;     // bytes of the whole message
};

enum class TParse { Incomplete, Malformed, Complete };

// Reads the message at the start of bytes.
TParse Parse(const QByteArray& bytes, TIncoming& message);

// The socket addresses ("unix:path=..." or "unix:abstract=...") of a bus
// address list, in order, unescaped; other transports cannot pass descriptors
// and are left out. The abstract ones start with a NUL.
QList<QByteArray> UnixSocketPaths(const QByteArray& addresses);

} // namespace platform::dbus_wire
