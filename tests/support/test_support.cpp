#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QProcess>

QString TestBinaryDir()
{
    return QCoreApplication::applicationDirPath();
}

QString FileWhoseReadFails()
{
#ifdef Q_OS_LINUX
    // Reading the process's own memory at offset 0 fails: nothing is mapped there.
    return QStringLiteral("/proc/self/mem");
#else
    return {};
#endif
}

void StopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
