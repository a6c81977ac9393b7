// Program entry: the command line ([--record FILE] [FOLDER]), into the folder
// given, one wizard at a time, then load the device libraries, create the main
// window, run the loop.

#include "app/application.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "devlibs/recorder.h"
#include "platform/console.h"
#include "platform/instance_lock.h"
#include "platform/translators.h"
#include "platform/user_language.h"

int main(int argc, char** argv)
{
    // Standard error may be a terminal that was closed since: a message
    // written there (also Qt's own, from here on) must not end the program,
    // least of all in the middle of a run.
    platform::KeepClosedPipesFromEndingTheProgram();
    TApplication application(argc, argv);
    platform::InstallTranslators(platform::UiLanguages(), true);
    // Lets desktops match the window to its menu entry and icon (Wayland's app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("zentuflash"));
    const std::optional<TWizardStart> start =
        ReadWizardArguments(QCoreApplication::arguments(), qEnvironmentVariable("ZENTUFLASH_RECORD"));
    if (!start || !EnterStartFolder(start->arguments))
        return 1;
    const std::unique_ptr<platform::TInstanceLock> lock = LockSingleWizard();
    if (!lock)
        return 0;
    const std::unique_ptr<TMainForm> form = ShowMainForm(QCoreApplication::applicationDirPath(), start->recordFile);
    if (!form)
        return 1;
    application.exec();
    StopRecording();
    return 0;
}
