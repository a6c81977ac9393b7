#pragma once
// The one table through which the program reaches the three device libraries.
// The loader fills it at start; tests fill it with the simulator or a fake.

#include "devlibs/flash_libs.h"
#include "devlibs/zelbus.h"

struct TDeviceLibs {
    // zelbus32
    decltype(&::busInitializeLibrary) busInitializeLibrary = nullptr;
    decltype(&::busUnloadLibrary) busUnloadLibrary = nullptr;
    decltype(&::busGetNumberOfChannels) busGetNumberOfChannels = nullptr;
    decltype(&::busGetChannelData) busGetChannelData = nullptr;
    decltype(&::busOpenChannel) busOpenChannel = nullptr;
    decltype(&::busFlashLeds) busFlashLeds = nullptr;
    decltype(&::busClose) busClose = nullptr;
    // vaxo_flash
    decltype(&::GetEan) GetEan = nullptr;
    decltype(&::matchIni) matchIni = nullptr;
    decltype(&::register_printf_callback) register_printf_callback = nullptr;
    decltype(&::SetFilename) SetFilename = nullptr;
    decltype(&::DoProgram) DoProgram = nullptr;
    decltype(&::cleanup_and_reset) cleanup_and_reset = nullptr;
    // zentu_flash
    decltype(&::GetEanZentu) GetEanZentu = nullptr;
    decltype(&::matchIniZentu) matchIniZentu = nullptr;
    decltype(&::register_printf_callback_zentu) register_printf_callback_zentu = nullptr;
    decltype(&::SetFilenameZentu) SetFilenameZentu = nullptr;
    decltype(&::DoProgramZentu) DoProgramZentu = nullptr;
    decltype(&::cleanup_and_reset_zentu) cleanup_and_reset_zentu = nullptr;
};
