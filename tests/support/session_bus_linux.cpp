/*
 * Runs a private dbus-daemon as a child process and takes the bus address from the first line it
 * prints; the destructor stops the daemon.
 */
#include "tests/support/session_bus.h"

#include "tests/support/test_support.h"

#include <QProcessEnvironment>

TSessionBus::~TSessionBus()
{
    StopProcess(m_daemon);
}

bool TSessionBus::Start(const QProcessEnvironment& environment, QString& error)
{
    m_daemon.setProcessEnvironment(environment);
    // Without forking, the daemon stays the process that m_daemon holds and can stop.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000)) {
        error =
            QStringLiteral("dbus-daemon did not start (scripts/install-deps installs it): ") + m_daemon.errorString();
        return false;
    }
    QByteArray line;
    // The address may arrive in pieces, so output is gathered until a line end, the daemon's exit
    // or 100 waits of up to 100 ms.
    for (int i = 0; i < 100 && !line.endsWith('\n') && m_daemon.state() == QProcess::Running; ++i) {
        m_daemon.waitForReadyRead(100);
        line += m_daemon.readAllStandardOutput();
    }
    m_address = QString::fromLatin1(line.trimmed());
    if (m_address.isEmpty())
        error =
            QStringLiteral("dbus-daemon gave no address: ") + QString::fromLocal8Bit(m_daemon.readAllStandardError());
    return !m_address.isEmpty();
}
