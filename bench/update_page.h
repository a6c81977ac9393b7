#pragma once
// For benchmarks of the Update Firmware page: a library table that lists no
// devices, and the window shown on that page.

#include "app/main_form.h"

#include <QCoreApplication>
#include <QStackedWidget>

namespace bench {

inline int32_t ZEL_API NoDevices(int32_t* count)
{
    *count = 0;
    return 0;
}

inline int32_t ZEL_API NothingToDo()
{
    return 0;
}

// No devices; the programming calls and the rest are for the caller to fill in.
inline TDeviceLibs LibsWithoutDevices()
{
    TDeviceLibs libs;
    libs.busInitializeLibrary = &NothingToDo;
    libs.busUnloadLibrary = &NothingToDo;
    libs.busGetNumberOfChannels = &NoDevices;
    return libs;
}

// Shows form on the Update Firmware page as the log's window.
inline void ShowUpdatePage(TMainForm& form)
{
    MainForm = &form;
    form.show();
    form.PageControl->setCurrentWidget(form.UpdateSheet);
    QCoreApplication::processEvents();
}

} // namespace bench
