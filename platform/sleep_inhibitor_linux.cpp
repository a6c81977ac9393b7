#include "platform/sleep_inhibitor.h"

#include "platform/dbus_wire_linux.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// logind answers within milliseconds; a bus that has not answered by then is
// hung, and the run goes on without it.
constexpr int kAnswerDeadlineMs = 3000;

const char kDefaultSystemBus[] = "unix:path=/var/run/dbus/system_bus_socket";
constexpr uint32_t kHelloSerial = 1;
constexpr uint32_t kInhibitSerial = 2;

void CloseDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A socket connected to the first address that takes it, without waiting;
// -1 when none exists. busy: an address exists but cannot take a connection now.
int ConnectToBus(const QByteArray& addresses, bool& busy)
{
    for (const QByteArray& path : dbus_wire::UnixSocketPaths(addresses)) {
        sockaddr_un address{};
        if (size_t(path.size()) > sizeof address.sun_path)
            continue;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            return fd;
        // A full backlog: a bus that has stopped taking connections.
        busy = busy || errno == EAGAIN;
        ::close(fd);
    }
    return -1;
}

// One conversation with the system bus: authenticate, say hello, ask logind
// for the inhibitor, all without blocking; the socket notifiers drive it.
class TInhibitRequest {
public:
    TInhibitRequest(int socket, const QString& who, const QString& why) : m_socket(socket)
    {
        m_output = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
        const QByteArray logind = "org.freedesktop.login1";
        m_calls =
            dbus_wire::Marshal(
                {kHelloSerial, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", {}}) +
            dbus_wire::Marshal({kInhibitSerial,
                                logind,
                                "/org/freedesktop/login1",
                                logind + ".Manager",
                                "Inhibit",
                                {"sleep:idle:shutdown", who.toUtf8(), why.toUtf8(), "block"}});
    }
    ~TInhibitRequest()
    {
        CloseDescriptor(m_socket);
        for (int fd : m_received)
            ::close(fd);
    }
    TInhibitRequest(const TInhibitRequest&) = delete;
    TInhibitRequest& operator=(const TInhibitRequest&) = delete;

    int Socket() const { return m_socket; }
    bool WantsToWrite() const { return !m_output.isEmpty(); }
    // The bus has said its last word: the inhibitor, a refusal or a broken conversation.
    bool Finished() const { return m_finished; }
    // The inhibitor's descriptor, handed over once; -1 if there is none.
    int TakeInhibitor() { return std::exchange(m_inhibitor, -1); }

    void Write()
    {
        while (!m_output.isEmpty() && !m_finished) {
            const ssize_t sent = ::send(m_socket, m_output.constData(), size_t(m_output.size()), MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno != EAGAIN && errno != EINTR)
                    m_finished = true;
                return;
            }
            m_output.remove(0, sent);
        }
    }

    void Read()
    {
        while (!m_finished) {
            char data[4096];
            alignas(cmsghdr) char control[CMSG_SPACE(16 * sizeof(int))];
            iovec part{data, sizeof data};
            msghdr header{};
            header.msg_iov = &part;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            const ssize_t got = ::recvmsg(m_socket, &header, MSG_CMSG_CLOEXEC);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            TakeDescriptors(header);
            if (got <= 0 || (header.msg_flags & MSG_CTRUNC) != 0) {
                m_finished = true; // closed, failed, or descriptors lost on the way
                return;
            }
            m_input.append(data, got);
            Consume();
        }
    }

private:
    void TakeDescriptors(msghdr& header)
    {
        for (cmsghdr* part = CMSG_FIRSTHDR(&header); part != nullptr; part = CMSG_NXTHDR(&header, part)) {
            if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(part) + i * sizeof(int), sizeof fd);
                m_received.push_back(fd);
            }
        }
    }

    void Consume()
    {
        if (!m_authenticated)
            ConsumeAuthLines();
        while (m_authenticated && !m_finished) {
            dbus_wire::TIncoming message;
            const dbus_wire::TParse parse = dbus_wire::Parse(m_input, message);
            if (parse == dbus_wire::TParse::Incomplete)
                return;
            if (parse == dbus_wire::TParse::Malformed || message.unixFds > m_received.size()) {
                m_finished = true;
                return;
            }
            m_input.remove(0, message.length);
            // Descriptors belong to the messages in the order they came.
            std::vector<int> attached(m_received.begin(), m_received.begin() + message.unixFds);
            m_received.erase(m_received.begin(), m_received.begin() + message.unixFds);
            if (message.replySerial == kInhibitSerial) {
                m_finished = true;
                if (message.type == dbus_wire::TMessageType::MethodReturn && message.signature == "h" &&
                    message.firstWord < attached.size())
                    m_inhibitor = std::exchange(attached[message.firstWord], -1);
            }
            for (int fd : attached)
                if (fd >= 0)
                    ::close(fd);
        }
    }

    // The bus accepts us, then agrees to pass descriptors; then the calls go.
    void ConsumeAuthLines()
    {
        qsizetype end = 0;
        while (!m_authenticated && !m_finished && (end = m_input.indexOf("\r\n")) >= 0) {
            const QByteArray line = m_input.left(end);
            m_input.remove(0, end + 2);
            if (line.startsWith("OK ") && !m_askedForDescriptors) {
                m_askedForDescriptors = true;
                m_output += "NEGOTIATE_UNIX_FD\r\n";
            } else if (line == "AGREE_UNIX_FD" && m_askedForDescriptors) {
                m_authenticated = true;
                m_output += "BEGIN\r\n" + m_calls;
            } else {
                m_finished = true; // rejected, or a bus that cannot pass the inhibitor's descriptor
            }
        }
        Write();
    }

    int m_socket;
    QByteArray m_output;
    QByteArray m_input;
    QByteArray m_calls;
    std::deque<int> m_received;
    bool m_askedForDescriptors = false;
    bool m_authenticated = false;
    bool m_finished = false;
    int m_inhibitor = -1;
};

// Waits for the request's end with the window live: it paints and answers
// screen readers, while the user's input waits until the run is over. False
// when the deadline came first.
bool WaitForAnswer(TInhibitRequest& request)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(kAnswerDeadlineMs);
    if (request.Socket() >= 0) {
        QSocketNotifier readable(request.Socket(), QSocketNotifier::Read);
        QSocketNotifier writable(request.Socket(), QSocketNotifier::Write);
        const auto step = [&](bool write) {
            if (write)
                request.Write();
            else
                request.Read();
            writable.setEnabled(request.WantsToWrite() && !request.Finished());
            if (request.Finished())
                loop.quit();
        };
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] { step(false); });
        QObject::connect(&writable, &QSocketNotifier::activated, &loop, [&] { step(true); });
        step(true);
        if (!request.Finished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return request.Finished();
}

} // namespace

// logind keeps the inhibitor as long as the descriptor it hands out is open.
struct TSleepInhibitor::TImpl {
    int lock = -1;

    ~TImpl() { CloseDescriptor(lock); }
};

TSleepInhibitor::TSleepInhibitor(quintptr, const QString& who, const QString& why, const TNotice& notice)
    : m_impl(new TImpl)
{
    const QByteArray configured = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    bool busy = false;
    const int socket = ConnectToBus(configured.isEmpty() ? QByteArray(kDefaultSystemBus) : configured, busy);
    // No system bus: nothing to wait for, and nothing the user could change.
    if (socket < 0 && !busy)
        return;
    TInhibitRequest request(socket, who, why);
    if (WaitForAnswer(request)) {
        m_impl->lock = request.TakeInhibitor();
        return;
    }
    // The request ends with this scope: an answer still to come finds the
    // socket closed, and the kernel drops the descriptor it would have brought.
    if (notice)
        notice(QStringLiteral("The system could not be kept awake for this run."));
}

TSleepInhibitor::~TSleepInhibitor() = default;

void TSleepInhibitor::Release()
{
    // Closing the descriptor ends the inhibitor.
    CloseDescriptor(m_impl->lock);
}

bool TSleepInhibitor::IsHeld() const
{
    return m_impl->lock >= 0;
}

} // namespace platform
