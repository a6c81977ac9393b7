#include "tests/support/test_support.h"

#include <QCoreApplication>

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
