#include "platform/instance_lock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QtGlobal>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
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

class TFd {
public:
    explicit TFd(int fd) : m_fd(fd) {}
    ~TFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The user ids of the sockets bound to the abstract name, whatever their
// state (bound only, listening with a full backlog, connections accepted on
// them), as the kernel's socket diagnostics list them. None when the kernel
// cannot tell (no such interface, or too old to give the owner).
std::optional<std::vector<uid_t>> NameOwners(const QByteArray& name)
{
    const TFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (fd.get() < 0)
        return std::nullopt;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    ask.request.udiag_states = ~0U;
    ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
        return std::nullopt;

    const QByteArray wanted = QByteArray(1, '\0') + name;
    std::vector<uid_t> owners;
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        const ssize_t received = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (received <= 0)
            return std::nullopt;
        auto left = static_cast<unsigned int>(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return owners;
            if (header->nlmsg_type == NLMSG_ERROR)
                return std::nullopt;
            const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
            auto attributesLeft = static_cast<unsigned int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *message));
            bool named = false;
            std::optional<uid_t> uid;
            for (auto* attribute = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(message) + 1);
                 RTA_OK(attribute, attributesLeft); attribute = RTA_NEXT(attribute, attributesLeft)) {
                const auto* data = static_cast<const char*>(RTA_DATA(attribute));
                if (attribute->rta_type == UNIX_DIAG_NAME)
                    named = QByteArray(data, qsizetype(RTA_PAYLOAD(attribute))) == wanted;
                else if (attribute->rta_type == UNIX_DIAG_UID && RTA_PAYLOAD(attribute) >= sizeof(uint32_t))
                    uid = *reinterpret_cast<const uint32_t*>(data);
            }
            if (named && !uid)
                return std::nullopt; // a kernel that does not say whose sockets are whose
            if (named)
                owners.push_back(*uid);
        }
    }
}

// The user id of the process that listens on the socket, or -1: for a kernel
// without socket diagnostics.
long long ListenerUid(const sockaddr_un& address, socklen_t length)
{
    const TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return -1;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        ::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0)
        return peer.uid;
    return -1;
}

enum class THolder { Ours, Foreign, Gone };

THolder HolderOf(const QByteArray& name, const sockaddr_un& address, socklen_t length)
{
    if (const std::optional<std::vector<uid_t>> owners = NameOwners(name)) {
        if (owners->empty())
            return THolder::Gone; // freed since bind failed
        for (const uid_t owner : *owners) {
            if (owner == ::getuid())
                return THolder::Ours;
        }
        return THolder::Foreign;
    }
    // Without the diagnostics only a listener can be asked; one that cannot be
    // asked counts as our own wizard, which may be busy.
    const long long uid = ListenerUid(address, length);
    return uid >= 0 && uid != ::getuid() ? THolder::Foreign : THolder::Ours;
}

// Binding and retrying a name that was freed in between.
constexpr int kBindAttempts = 3;

} // namespace

struct TInstanceLock::TImpl {
    int socket = -1;
    bool heldByAnother = false;
    // Takes every connection and closes it at once: a later start that asks
    // never finds the queue full.
    std::unique_ptr<QSocketNotifier> turnAway;

    ~TImpl()
    {
        turnAway.reset();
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
    for (int attempt = 1; attempt <= kBindAttempts; ++attempt) {
        m_impl->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_impl->socket < 0) {
            cannotLock(std::strerror(errno));
            return;
        }
        // Listening lets a start without the kernel's socket diagnostics ask who holds the name.
        if (::bind(m_impl->socket, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            ::listen(m_impl->socket, 8) == 0) {
            if (QCoreApplication::instance() != nullptr) {
                m_impl->turnAway = std::make_unique<QSocketNotifier>(m_impl->socket, QSocketNotifier::Read);
                QObject::connect(m_impl->turnAway.get(), &QSocketNotifier::activated, [impl = m_impl.get()] {
                    for (;;) {
                        const int fd = ::accept4(impl->socket, nullptr, nullptr, SOCK_CLOEXEC);
                        if (fd < 0)
                            return;
                        ::close(fd);
                    }
                });
            }
            return;
        }
        const int error = errno;
        ::close(m_impl->socket);
        m_impl->socket = -1;
        if (error != EADDRINUSE) {
            cannotLock(std::strerror(error));
            return;
        }
        // Another user may have taken our name to keep us out, bound or
        // listening or with a full queue: only our own wizard counts.
        switch (HolderOf(name, address, length)) {
        case THolder::Ours: m_impl->heldByAnother = true; return;
        case THolder::Foreign: cannotLock("another user holds it"); return;
        case THolder::Gone: break;
        }
    }
    m_impl->heldByAnother = true; // taken again each time it was freed: a wizard of ours is starting
}

TInstanceLock::~TInstanceLock() = default;

bool TInstanceLock::IsHeld() const
{
    return !m_impl->heldByAnother;
}

} // namespace platform
