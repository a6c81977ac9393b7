#include "tests/support/test_support.h"

#include <QCoreApplication>

QString TestBinaryDir()
{
    return QCoreApplication::applicationDirPath();
}
