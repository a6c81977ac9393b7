/*
 * Takes the wizard from its command line to a visible main window. Each step reports its own
 * failure in a box and returns an empty result or false, so the caller only has to stop. The
 * arguments left by ReadWizardArguments go on to EnterStartFolder, and its record file to
 * ShowMainForm. The command line must be read before the folder is entered, because a relative
 * record name is resolved against the current working directory.
 */
#include "app/startup.h"

#include "app/main_form.h"
#include "devlibs/loader.h"
#include "devlibs/recorder.h"
#include "platform/instance_lock.h"
#include "update/run_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

TStartupErrorFn& StartupErrorHandler()
{
    static TStartupErrorFn handler;
    return handler;
}

// A handler receives the title and the message but not the icon, so it cannot tell an error from a
// notice by kind.
void ShowStartupBox(QMessageBox::Icon icon, const QString& message)
{
    const QString kStartupTitle = QCoreApplication::translate("TMainForm", "Quorin Firmware update");
    if (StartupErrorHandler()) {
        StartupErrorHandler()(kStartupTitle, message);
        return;
    }
    QMessageBox box(icon, kStartupTitle, message, QMessageBox::Ok);
    box.exec();
}

} // namespace

void SetStartupErrorHandler(TStartupErrorFn handler)
{
    StartupErrorHandler() = std::move(handler);
}

std::optional<TWizardStart> ReadWizardArguments(const QStringList& arguments, const QString& recordVariable)
{
    TWizardStart start;
    QString record = recordVariable;
    const QString option = QStringLiteral("--record");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Index 0 is the program and is never taken as the option. {"wizard", "--record", "a.log",
        // "fw"} records into a.log and leaves {"wizard", "fw"}, so the folder is at index 1 for
        // EnterStartFolder. A later option replaces an earlier one, and either replaces
        // recordVariable.
        if (i > 0 && argument == option) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                ShowStartupBox(
                    QMessageBox::Critical,
                    QCoreApplication::translate("Startup", "--record needs the name of the file to record into."));
                return std::nullopt;
            }
            record = arguments.at(++i);
        } else if (i > 0 && argument.startsWith(option + QLatin1Char('='))) {
            record = argument.mid(option.size() + 1);
            if (record.isEmpty()) {
                ShowStartupBox(
                    QMessageBox::Critical,
                    QCoreApplication::translate("Startup", "--record needs the name of the file to record into."));
                return std::nullopt;
            }
        } else {
            start.arguments << argument;
        }
    }
    if (!record.isEmpty())
        start.recordFile = QFileInfo(record).absoluteFilePath();
    return start;
}

bool EnterStartFolder(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return true;
    const QString& folder = arguments.at(1);
    // The order matters: setCurrent runs last, so a name that fails the checks leaves the working
    // directory unchanged.
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && QDir::setCurrent(folder))
        return true;
    ShowStartupBox(QMessageBox::Critical, QCoreApplication::translate("Startup", "The folder %1 cannot be opened.")
                                              .arg(QDir::toNativeSeparators(folder)));
    return false;
}

std::unique_ptr<platform::TInstanceLock> LockSingleWizard()
{
    auto lock = std::make_unique<platform::TInstanceLock>();
    if (lock->IsHeld())
        return lock;
    ShowStartupBox(QMessageBox::Information,
                   QCoreApplication::translate("Startup", "The firmware update wizard is already running."));
    return nullptr;
}

std::unique_ptr<TMainForm> ShowMainForm()
{
    return ShowMainForm(QCoreApplication::applicationDirPath());
}

std::unique_ptr<TMainForm> ShowMainForm(const QString& programDir, const QString& recordFile)
{
    const TLoadResult loaded = LoadDeviceLibraries(programDir);
    if (!loaded.ok) {
        ShowStartupBox(QMessageBox::Critical, loaded.message);
        return nullptr;
    }
    update::SetRunOrigin({QStringLiteral("wizard"), LoadedLibraryFiles(loaded)});
    TDeviceLibs libs = loaded.libs;
    if (!recordFile.isEmpty()) {
        QString error;
        // The form takes its library set when it is constructed, so recording has to start before
        // that for the form to get the recorded set.
        const std::optional<TDeviceLibs> recorded = StartRecording(recordFile, loaded, error);
        if (!recorded) {
            ShowStartupBox(QMessageBox::Critical, error);
            return nullptr;
        }
        libs = *recorded;
    }
    auto form = std::make_unique<TMainForm>(libs);
    // MainForm does not own the window; the returned pointer does, so the caller must keep it
    // while MainForm is in use.
    MainForm = form.get();
    form->show();
    return form;
}
