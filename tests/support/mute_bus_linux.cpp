#include "tests/support/mute_bus.h"

#include "tests/support/test_support.h"

#include <QDeadlineTimer>

namespace {

// Says "listening", then "client" for each connection it takes.
const char* const kServer = "import socket, sys\n"
                            "server = socket.socket(socket.AF_UNIX)\n"
                            "server.bind(sys.argv[1])\n"
                            "server.listen()\n"
                            "print('listening', flush=True)\n"
                            "taken = []\n"
                            "while True:\n"
                            "    taken.append(server.accept()[0])\n"
                            "    print('client', flush=True)\n";

} // namespace

TMuteBus::~TMuteBus()
{
    StopProcess(m_server);
}

bool TMuteBus::Start(QString& error)
{
    // Debian's own Python, as the other test doubles use.
    m_server.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromLatin1(kServer), m_dir.filePath(QStringLiteral("bus"))});
    const QDeadlineTimer deadline(10000);
    while (!m_said.contains("listening") && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
        m_server.waitForReadyRead(100);
        m_said += m_server.readAllStandardOutput();
    }
    if (!m_said.contains("listening")) {
        error = QStringLiteral("the mute bus did not come up");
        return false;
    }
    return true;
}

QByteArray TMuteBus::Address() const
{
    return "unix:path=" + m_dir.filePath(QStringLiteral("bus")).toLocal8Bit();
}

bool TMuteBus::WaitForClient(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_said.contains("client") && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(50);
        m_said += m_server.readAllStandardOutput();
    }
    return m_said.contains("client");
}
