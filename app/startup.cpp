#include "app/startup.h"

#include "app/main_form.h"
#include "devlibs/loader.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

TStartupErrorFn& StartupErrorHandler()
{
    static TStartupErrorFn handler;
    return handler;
}

void ShowStartupError(const QString& title, const QString& message)
{
    if (StartupErrorHandler())
        StartupErrorHandler()(title, message);
    else
        QMessageBox::critical(nullptr, title, message);
}

} // namespace

void SetStartupErrorHandler(TStartupErrorFn handler)
{
    StartupErrorHandler() = std::move(handler);
}

std::unique_ptr<TMainForm> ShowMainForm()
{
    return ShowMainForm(QCoreApplication::applicationDirPath());
}

std::unique_ptr<TMainForm> ShowMainForm(const QString& programDir)
{
    const TLoadResult loaded = LoadDeviceLibraries(programDir);
    if (!loaded.ok) {
        ShowStartupError(QStringLiteral("Quorin Firmware update"), loaded.message);
        return nullptr;
    }
    auto form = std::make_unique<TMainForm>(loaded.libs);
    MainForm = form.get();
    form->show();
    return form;
}
