#include "platform/sleep_inhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QString>
#include <QVariant>

namespace platform {

namespace {

// logind answers at once; a hung bus must not hold up the start of a run for long.
constexpr int kInhibitCallTimeoutMs = 3000;

} // namespace

// logind keeps the inhibitor as long as the descriptor it hands out is open.
struct TSleepInhibitor::TImpl {
    QDBusUnixFileDescriptor lock;
};

TSleepInhibitor::TSleepInhibitor(quintptr, const QString& who, const QString& why, TNotice) : m_impl(new TImpl)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle:shutdown") << who << why << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kInhibitCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return;
    m_impl->lock = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
}

TSleepInhibitor::~TSleepInhibitor() = default;

void TSleepInhibitor::Release()
{
    // Closing the descriptor ends the inhibitor.
    m_impl->lock = QDBusUnixFileDescriptor();
}

bool TSleepInhibitor::IsHeld() const
{
    return m_impl->lock.isValid();
}

} // namespace platform
