// zentuflash: the firmware update from a terminal or a script. Qt Core only,
// so it runs where there is no display.

#include "cli/command_line.h"
#include "platform/console.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentuflash"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZF_VERSION));
    platform::PrepareStandardOutput();
    return RunCommandLine(QCoreApplication::arguments());
}
