// Program entry: load the device libraries, create the main window, run the loop.

#include "app/application.h"
#include "app/main_form.h"
#include "devlibs/loader.h"

#include <QMessageBox>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);

    const TLoadResult loaded = LoadDeviceLibraries(QCoreApplication::applicationDirPath());
    if (!loaded.ok) {
        QMessageBox::critical(nullptr, QStringLiteral("Quorin Firmware update"), loaded.message);
        return 1;
    }

    TMainForm form(loaded.libs);
    MainForm = &form;
    form.show();
    application.exec();
    return 0;
}
