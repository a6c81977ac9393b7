#include "app/startup.h"

#include "app/main_form.h"
#include "devlibs/loader.h"
#include "platform/instance_lock.h"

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

void ShowStartupBox(QMessageBox::Icon icon, const QString& message)
{
    const QString kStartupTitle = QStringLiteral("Quorin Firmware update");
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

bool EnterStartFolder(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return true;
    const QString& folder = arguments.at(1);
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && QDir::setCurrent(folder))
        return true;
    ShowStartupBox(QMessageBox::Critical,
                   QStringLiteral("The folder %1 cannot be opened.").arg(QDir::toNativeSeparators(folder)));
    return false;
}

std::unique_ptr<platform::TInstanceLock> LockSingleWizard()
{
    auto lock = std::make_unique<platform::TInstanceLock>();
    if (lock->IsHeld())
        return lock;
    ShowStartupBox(QMessageBox::Information, QStringLiteral("The firmware update wizard is already running."));
    return nullptr;
}

std::unique_ptr<TMainForm> ShowMainForm()
{
    return ShowMainForm(QCoreApplication::applicationDirPath());
}

std::unique_ptr<TMainForm> ShowMainForm(const QString& programDir)
{
    const TLoadResult loaded = LoadDeviceLibraries(programDir);
    if (!loaded.ok) {
        ShowStartupBox(QMessageBox::Critical, loaded.message);
        return nullptr;
    }
    auto form = std::make_unique<TMainForm>(loaded.libs);
    MainForm = form.get();
    form->show();
    return form;
}
