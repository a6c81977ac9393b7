// zentuflash: the firmware update from a terminal or a script. Qt Core only,
// so it runs where there is no display.

#include "cli/command_line.h"
#include "platform/console.h"
#include "platform/translators.h"
#include "platform/user_language.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentuflash"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZF_VERSION));
    platform::PrepareStandardOutput();
    // Messages and help in the user's language; what scripts read (list's
    // rows, JSON, exit codes) is the same in every language.
    platform::InstallTranslators(platform::UiLanguages(), true);
    return RunCommandLine(QCoreApplication::arguments());
}
