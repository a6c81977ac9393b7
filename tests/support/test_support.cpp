#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

QString TestBinaryDir()
{
    return QCoreApplication::applicationDirPath();
}

QString FileWhoseReadFails()
{
    // Reading the process's own memory at offset 0 fails: nothing is mapped
    // there. Under Wine drive Z: reaches the same file; Windows itself has no
    // file that its owner can open but not read.
#if defined(Q_OS_WIN)
    QString path = QStringLiteral("Z:/proc/self/mem");
#else
    QString path = QStringLiteral("/proc/self/mem");
#endif
    QFile file(path);
    char byte = 0;
    if (!file.open(QIODevice::ReadOnly) || file.read(&byte, 1) >= 0)
        return {};
    return path;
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
