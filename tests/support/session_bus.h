#pragma once
// A D-Bus session bus of the test's own (dbus-daemon --session): services
// started on demand, and test doubles, live in it and go with it.

#include <QProcess>
#include <QString>

class QProcessEnvironment;

class TSessionBus {
public:
    TSessionBus() = default;
    ~TSessionBus();
    TSessionBus(const TSessionBus&) = delete;
    TSessionBus& operator=(const TSessionBus&) = delete;

    // The daemon runs in environment (a display of its own, say); false with
    // the reason in error.
    bool Start(const QProcessEnvironment& environment, QString& error);
    // For DBUS_SESSION_BUS_ADDRESS.
    QString Address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
