// Rebuilding the device list from the CAN interface library.

#include "app/main_form.h"

void TMainForm::RefreshDeviceList() {}

int TMainForm::HardwareTypeToImageIndex(uint32_t) const
{
    return 0;
}

void TMainForm::RefreshBtnClick()
{
    RefreshDeviceList();
}
