#pragma once
// A small world for update-run tests: the simulated libraries with a scenario,
// a package folder as the working directory, the window on it with every row
// ticked that a test asks for, and the tones, information boxes and what the
// user sees at each library call of the run recorded.

#include "app/main_form.h"
#include "app/run_notice.h"
#include "devices/device_row.h"
#include "platform/beep.h"
#include "tests/support/main_form_access.h"
#include "tests/support/sim_fixture.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <type_traits>

namespace run_world {

// What the window shows while the run makes a flashing library call on the GUI
// thread: "GetEanZentu: Programming device 3...", followed by " (no busy
// cursor)" when the hourglass is missing. Only calls inside the run count.
inline QStringList g_shownAtCalls;
inline TDeviceLibs g_observedLibs; // the table the observed calls are passed on to

inline void NoteWhatIsShown(const char* function)
{
    if (MainForm == nullptr || !TMainFormTestAccess::DoNotUpdateList(*MainForm))
        return;
    QString shown = QString::fromLatin1(function) + QStringLiteral(": ") + MainForm->StatusText->text();
    const QCursor* cursor = QApplication::overrideCursor();
    if (cursor == nullptr || cursor->shape() != Qt::WaitCursor)
        shown += QStringLiteral(" (no busy cursor)");
    g_shownAtCalls << shown;
}

template <auto Function, typename Fn> struct TObservedCall;
template <auto Function, typename R, typename... Args> struct TObservedCall<Function, R(ZEL_API*)(Args...)> {
    static inline const char* name = nullptr;
    static R ZEL_API Call(Args... args)
    {
        NoteWhatIsShown(name);
        return (g_observedLibs.*Function)(args...);
    }
};

template <auto Function> void Observe(TDeviceLibs& libs, const char* name)
{
    using Fn = std::remove_reference_t<decltype(libs.*Function)>;
    if (libs.*Function == nullptr)
        return; // stays missing, as the run may test for it
    TObservedCall<Function, Fn>::name = name;
    libs.*Function = &TObservedCall<Function, Fn>::Call;
}

// Every flashing library call that the run makes on the GUI thread, observed;
// the programming calls run on the worker, where the window must not be read.
inline TDeviceLibs ObservedLibs(const TDeviceLibs& libs)
{
    g_observedLibs = libs;
    TDeviceLibs observed = libs;
    Observe<&TDeviceLibs::register_printf_callback_zentu>(observed, "register_printf_callback_zentu");
    Observe<&TDeviceLibs::register_printf_callback>(observed, "register_printf_callback");
    Observe<&TDeviceLibs::GetEanZentu>(observed, "GetEanZentu");
    Observe<&TDeviceLibs::matchIniZentu>(observed, "matchIniZentu");
    Observe<&TDeviceLibs::SetFilenameZentu>(observed, "SetFilenameZentu");
    Observe<&TDeviceLibs::cleanup_and_reset_zentu>(observed, "cleanup_and_reset_zentu");
    Observe<&TDeviceLibs::GetEan>(observed, "GetEan");
    Observe<&TDeviceLibs::matchIni>(observed, "matchIni");
    Observe<&TDeviceLibs::SetFilename>(observed, "SetFilename");
    Observe<&TDeviceLibs::cleanup_and_reset>(observed, "cleanup_and_reset");
    return observed;
}

// One [card] of a scenario; short programming so that the tests stay quick.
inline QString Card(const QString& driver, int card, const QString& identity, const QString& extra = {},
                    int programMs = 40)
{
    return QStringLiteral("[card]\ndriver = %1\ncard_number = %2\nidentity = %3\nprogram_ms = %4\n"
                          "program_blocks = 2\n%5\n")
        .arg(driver)
        .arg(card)
        .arg(identity)
        .arg(programMs)
        .arg(extra);
}

// "folder:identities": a package of version 7.7.7 in folder ("." for the
// working directory); the family follows from the identities (two or three values).
inline bool WritePackage(const QString& root, const QString& package)
{
    const QString folder = package.section(QLatin1Char(':'), 0, 0);
    const QString identities = package.section(QLatin1Char(':'), 1);
    const bool older = identities.section(QLatin1Char(','), 0, 0).count(QLatin1Char(':')) == 2;
    const QDir dir(root + QLatin1Char('/') + folder);
    if (!QDir().mkpath(dir.path()))
        return false;
    QFile ini(dir.filePath(older ? QStringLiteral("vaxoflash.ini") : QStringLiteral("zentuflash.ini")));
    QFile image(dir.filePath(QStringLiteral("image.bin")));
    const QByteArray text =
        "[default]\nMajorVersion=7\nMinorVersion=7\nBuildNumber=7\n[sim]\nIdentities=" + identities.toLatin1() +
        "\nImage=image.bin\n";
    return ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size() && image.open(QIODevice::WriteOnly) &&
           image.write("firmware") == 8;
}

class TWorld {
public:
    QString savedDir;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TMainForm> form;
    QStringList tones;   // "262/100"
    QStringList notices; // "title|text"
    // The override cursor over each of those boxes while it waits for the user; -1 for none.
    QList<int> noticeCursors;
    // Runs in the package folder before the window is made (a recording started,
    // a replay set up); false with a reason in error stops the start.
    std::function<bool(QString& error)> beforeWindow;

    // Sets up the world and the window on its list; false with a reason in error.
    bool Start(const QString& scenario, const QStringList& packages, QString& error, const TDeviceLibs* libs = nullptr)
    {
        if (!SimFixture::Reset(scenario)) {
            error = SimFixture::LastError();
            return false;
        }
        savedDir = QDir::currentPath();
        dir = std::make_unique<QTemporaryDir>();
        for (const QString& package : packages) {
            if (!WritePackage(dir->path(), package)) {
                error = QStringLiteral("cannot write package ") + package;
                return false;
            }
        }
        if (!QDir::setCurrent(dir->path())) {
            error = QStringLiteral("cannot enter the package folder");
            return false;
        }
        if (beforeWindow && !beforeWindow(error))
            return false;
        platform::SetBeepRecorder(
            [this](uint32_t hz, uint32_t ms) { tones << QStringLiteral("%1/%2").arg(hz).arg(ms); });
        SetInformationHandler([this](QWidget*, const QString& title, const QString& text) {
            notices << title + QLatin1Char('|') + text;
            const QCursor* cursor = QApplication::overrideCursor();
            noticeCursors << (cursor != nullptr ? int(cursor->shape()) : -1);
        });
        g_shownAtCalls.clear();
        form = std::make_unique<TMainForm>(ObservedLibs(libs != nullptr ? *libs : SimFixture::Libs()));
        MainForm = form.get();
        // Shown, so the show event builds the device list and closing can be
        // seen, but never drawn: Qt draws with a thread pool that
        // ThreadSanitizer cannot follow.
        form->setUpdatesEnabled(false);
        form->show();
        return true;
    }

    void Stop()
    {
        form.reset();
        MainForm = nullptr;
        platform::SetBeepRecorder({});
        SetInformationHandler({});
        if (!savedDir.isEmpty())
            QDir::setCurrent(savedDir);
        dir.reset();
        tones.clear();
        notices.clear();
        noticeCursors.clear();
        g_shownAtCalls.clear();
    }

    QTreeWidgetItem& Row(int index) { return *form->ListView->topLevelItem(index); }

    // Ticks the rows and moves on to the Update Firmware page, as the user does.
    void TickAndGoToUpdatePage(const QList<int>& rows)
    {
        for (int row : rows)
            DeviceRow::SetChecked(Row(row), true);
        form->NextBtnClick();
        form->NextBtnClick();
        SimFixture::ClearTrace();
    }

    // The flashing libraries' calls of the run as "name(args) in folder", folder
    // relative to the package folder ("." for itself); the rebuild at the end,
    // which starts by unloading the bus library, is left out.
    QStringList FlashCalls() const
    {
        QStringList calls;
        for (const TSimCall& call : SimFixture::Trace()) {
            if (call.function == QLatin1String("busUnloadLibrary"))
                break;
            if (call.function.startsWith(QLatin1String("bus")))
                continue;
            calls << call.function + QLatin1Char('(') + call.args.join(QStringLiteral(", ")) + QStringLiteral(") in ") +
                         QDir(dir->path()).relativeFilePath(call.cwd);
        }
        return calls;
    }

    QStringList FlashCallsOf(const QString& prefix) const
    {
        QStringList calls;
        for (const QString& call : FlashCalls())
            if (call.startsWith(prefix))
                calls << call;
        return calls;
    }

    QStringList LogLines() const
    {
        QStringList lines = form->Memo1->toPlainText().split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

inline const QString kSuccessTones = QStringLiteral("523/200 659/200 784/200 1046/400");
inline const QString kPowerCycleNotice = QStringLiteral(
    "Quorin Firmware update|When updating Talvex, a complete shutdown of the computer is required in order to "
    "power cycle the Talvex.");

} // namespace run_world
