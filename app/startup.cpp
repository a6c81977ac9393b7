#include "app/startup.h"

#include "app/main_form.h"
#include "devlibs/loader.h"

#include <QCoreApplication>
#include <QMessageBox>

std::unique_ptr<TMainForm> ShowMainForm()
{
    const TLoadResult loaded = LoadDeviceLibraries(QCoreApplication::applicationDirPath());
    if (!loaded.ok) {
        QMessageBox::critical(nullptr, QStringLiteral("Quorin Firmware update"), loaded.message);
        return nullptr;
    }
    auto form = std::make_unique<TMainForm>(loaded.libs);
    MainForm = form.get();
    form->show();
    return form;
}
