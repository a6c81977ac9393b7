#include "tests/support/mute_bus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TMuteBus::~TMuteBus()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

bool TMuteBus::Start(QString& error)
{
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("bus")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        error = QStringLiteral("the mute bus's path is too long");
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Connections wait in the queue, never taken: a client connects at once,
    // writes into the queue and never hears a word, and this process holds
    // no descriptor of theirs.
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 64) != 0) {
        error = QStringLiteral("the mute bus did not come up: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

QByteArray TMuteBus::Address() const
{
    return "unix:path=" + QFile::encodeName(m_dir.filePath(QStringLiteral("bus")));
}

bool TMuteBus::WaitForClient(int timeoutMs)
{
    // A connection waiting in the queue makes the socket readable.
    const QDeadlineTimer deadline(timeoutMs);
    pollfd waiting{m_socket, POLLIN, 0};
    while (::poll(&waiting, 1, 20) == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents();
    return (waiting.revents & POLLIN) != 0;
}
