/*
 * Runs a private Xvfb server as a child process and works on its windows through xdotool. Start
 * has to succeed first: it reads the display number that Environment and XDoTool then put into
 * DISPLAY. WaitForWindows polls through XDoTool and hands back window ids as text.
 */
#include "tests/support/virtual_display.h"

#include "platform/instance_lock.h"
#include "tests/support/test_support.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

TVirtualDisplay::~TVirtualDisplay()
{
    StopProcess(m_xvfb);
}

bool TVirtualDisplay::Available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

bool TVirtualDisplay::Start(QString& error)
{
    // With -displayfd 1 Xvfb picks a free display number itself and prints it on standard output,
    // so runs side by side do not clash.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_xvfb.waitForStarted(5000)) {
        error = QStringLiteral("cannot start Xvfb");
        return false;
    }
    QByteArray number;
    // The number can arrive in pieces and only the newline ends it: "9" followed by "9\n" is
    // display 99, not 9.
    for (int i = 0; i < 100 && !number.endsWith('\n'); ++i) {
        m_xvfb.waitForReadyRead(100);
        number += m_xvfb.readAllStandardOutput();
    }
    if (number.trimmed().isEmpty()) {
        error = QStringLiteral("Xvfb gave no display");
        return false;
    }
    m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

QProcessEnvironment TVirtualDisplay::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A one-wizard lock of the display's own: wizards started here see each
    // other, and not a wizard the user has open meanwhile.
    env.insert(QString::fromLatin1(platform::kInstanceLockVariable),
               QStringLiteral("zentuflash-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(m_name.mid(1)));
    // For process 4321 on ":99" the lock name ends in 4321-99; mid(1) drops the colon.
    return env;
}

QByteArray TVirtualDisplay::XDoTool(const QStringList& args) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), args);
    // A failed start or a timeout is not reported apart; the caller just gets whatever output
    // there was, often none.
    tool.waitForFinished(5000);
    return tool.readAllStandardOutput().trimmed();
}

QList<QByteArray> TVirtualDisplay::WaitForWindows(const QProcess& program, const QString& title) const
{
    // xdotool takes the name as a regular expression, so the title is escaped and anchored;
    // otherwise "Setup" would also match "Setup - Error".
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    QByteArray windows;
    for (int i = 0; i < 100 && windows.isEmpty() && program.state() == QProcess::Running; ++i) {
        QTest::qWait(100);
        windows =
            XDoTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--pid"), QString::number(program.processId()), QStringLiteral("--name"), pattern});
    }
    // Splitting an empty array would give one empty entry, which a caller would count as a window.
    return windows.isEmpty() ? QList<QByteArray>() : windows.split('\n');
}
