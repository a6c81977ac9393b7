#include "platform/instance_lock.h"

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// A name in the abstract socket namespace: no file, nothing the environment
// moves, and the kernel frees it with the process however the process ends.
QByteArray LockName()
{
    const QByteArray named = qgetenv(kInstanceLockVariable);
    return named.isEmpty() ? "zentuflash-" + QByteArray::number(::getuid()) : named;
}

// The user id of the process that listens on the socket, or -1.
long long HolderUid(const sockaddr_un& address, socklen_t length)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    long long uid = -1;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0)
        uid = peer.uid;
    ::close(fd);
    return uid;
}

} // namespace

struct TInstanceLock::TImpl {
    int socket = -1;
    bool heldByAnother = false;

    ~TImpl()
    {
        if (socket >= 0)
            ::close(socket);
    }
};

TInstanceLock::TInstanceLock() : m_impl(new TImpl)
{
    const QByteArray name = LockName();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A lock that cannot be taken at all does not keep the wizard from running;
    // the user learns why there may be two.
    const auto cannotLock = [&name](const char* why) {
        qWarning("The one-wizard lock \"%s\" cannot be taken (%s); the wizard starts without it.", name.constData(),
                 why);
    };
    if (size_t(name.size()) + 1 > sizeof address.sun_path) {
        cannotLock("the name is too long");
        return;
    }
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    m_impl->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_impl->socket < 0) {
        cannotLock(std::strerror(errno));
        return;
    }
    // Listening lets a later start ask who holds the name.
    if (::bind(m_impl->socket, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        ::listen(m_impl->socket, 1) == 0)
        return;
    const int error = errno;
    ::close(m_impl->socket);
    m_impl->socket = -1;
    if (error != EADDRINUSE) {
        cannotLock(std::strerror(error));
        return;
    }
    // Another user may have taken our name to keep us out; only our own wizard counts.
    const long long holder = HolderUid(address, length);
    if (holder >= 0 && holder != ::getuid()) {
        cannotLock("another user holds it");
        return;
    }
    m_impl->heldByAnother = true;
}

TInstanceLock::~TInstanceLock() = default;

bool TInstanceLock::IsHeld() const
{
    return !m_impl->heldByAnother;
}

} // namespace platform
