#pragma once
// A system bus that hangs: a socket whose every connection waits in its
// queue and never hears a word. It lives in the test's own process: a
// process started for it would be Qt's vfork-like child, which
// ThreadSanitizer takes for a fork of this multi-threaded process, after
// which no thread may start here.

#include <QByteArray>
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
    int m_socket = -1;
};
