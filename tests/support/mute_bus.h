#pragma once
// A system bus that hangs: a socket that takes every connection and never
// says a word (a few lines of Python in a process of its own).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TMuteBus {
public:
    TMuteBus() = default;
    ~TMuteBus();
    TMuteBus(const TMuteBus&) = delete;
    TMuteBus& operator=(const TMuteBus&) = delete;

    // False with the reason in error.
    bool Start(QString& error);
    // For DBUS_SYSTEM_BUS_ADDRESS.
    QByteArray Address() const;
    // Waits until a client has connected; false if none did within timeoutMs.
    bool WaitForClient(int timeoutMs);

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QByteArray m_said;
};
