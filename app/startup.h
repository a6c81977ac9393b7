#pragma once
// The program's start: the device libraries beside the program, then the main
// window, shown. The start-up benchmark runs the same code.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TMainForm;
namespace platform {
class TInstanceLock;
}

// What the wizard's command line asks for: [--record FILE] [FOLDER].
struct TWizardStart {
    QStringList arguments; // the program, then the rest without the recording option: what EnterStartFolder takes
    QString recordFile;    // where to record the library calls, as a full path; empty for no recording
};

// Reads the command line. --record FILE (or --record=FILE) records every call
// of the device libraries into FILE; without it a file named by
// recordVariable (the environment's ZENTUFLASH_RECORD, for the desktop entry
// and Explorer's verb) does. A relative name is taken from the working
// directory now, before the start folder is entered. A --record without a
// file is said in a box: nothing then, and the program ends.
std::optional<TWizardStart> ReadWizardArguments(const QStringList& arguments, const QString& recordVariable);

// The wizard started on a folder (the program's arguments, the first being the
// folder; Explorer's folder verb and zentuflash-open pass one) works in it as
// if started from there: it becomes the working directory before the lock is
// taken or any library loaded. Without an argument nothing changes. A folder
// that cannot be entered is said in a box; false then, and the program ends.
bool EnterStartFolder(const QStringList& arguments);

// Takes this user's one-wizard lock; call it before any library is loaded.
// When another wizard holds the lock it says so in a box and returns null: a
// second wizard would unload the CAN library under the first one's run.
std::unique_ptr<platform::TInstanceLock> LockSingleWizard();

// Loads the device libraries from the program's folder, creates the main
// window, makes it MainForm and shows it. When a library cannot be loaded it
// tells the user why and returns null. Needs the application object.
std::unique_ptr<TMainForm> ShowMainForm();
// The same with the libraries taken from programDir; with a recordFile, every
// call of theirs is recorded there (devlibs/recorder.h). A recording that
// cannot be written is said in a box, and gives null.
std::unique_ptr<TMainForm> ShowMainForm(const QString& programDir, const QString& recordFile = QString());

// Shows a start-up box (an error, or the wizard already running) and waits until it is closed. Tests replace it
// with a recorder so that no modal box waits for a click; an empty function
// shows the box again.
using TStartupErrorFn = std::function<void(const QString& title, const QString& message)>;
void SetStartupErrorHandler(TStartupErrorFn handler);
