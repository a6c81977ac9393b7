#pragma once
// A virtual X display of its own (Xvfb) for tests that start the real program,
// and xdotool to find and press on its windows.

#include <QProcess>
#include <QString>
#include <QStringList>

class TVirtualDisplay {
public:
    TVirtualDisplay() = default;
    ~TVirtualDisplay(); // stops Xvfb gently, so that it removes its lock file
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    // Xvfb and xdotool are installed.
    static bool Available();
    // False with the reason in error.
    bool Start(QString& error);

    // ":N"
    QString Name() const { return m_name; }
    // The system's environment with this display for the xcb platform, and a
    // one-wizard lock of the display's own.
    QProcessEnvironment Environment() const;
    // Runs xdotool with args here; its standard output, trimmed.
    QByteArray XDoTool(const QStringList& args) const;
    // The visible windows of program whose title is exactly title, polled
    // until one shows, while the program runs, for at most ten seconds.
    QList<QByteArray> WaitForWindows(const QProcess& program, const QString& title) const;

private:
    QProcess m_xvfb;
    QString m_name;
};
