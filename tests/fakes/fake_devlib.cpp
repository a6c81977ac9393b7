// A stand-in device library that exports every function (or all but one) and
// does nothing, for the loader's tests.

#define ZEL_BUILDING_LIBRARY
#include "devlibs/flash_libs.h"
#include "devlibs/zelbus.h"

ZEL_DECL(int32_t) busInitializeLibrary(void)
{
    return 0;
}
ZEL_DECL(int32_t) busUnloadLibrary(void)
{
    return 0;
}
// Reports success with zero channels, so a caller that lists channels finds none to ask about. The
// count pointer must not be null.
ZEL_DECL(int32_t) busGetNumberOfChannels(int32_t* count)
{
    *count = 0;
    return 0;
}
// Returns 0 without touching the buffer, which keeps whatever the caller had in it.
ZEL_DECL(int32_t) busGetChannelData(int32_t, int32_t, void*, uint32_t)
{
    return 0;
}
ZEL_DECL(int32_t) busOpenChannel(int32_t, int32_t)
{
    return 0;
}
ZEL_DECL(int32_t) busFlashLeds(int32_t, int32_t, int32_t)
{
    return 0;
}
ZEL_DECL(int32_t) busClose(int32_t)
{
    return 0;
}
// The identities are not written despite the 0 result, so callers should set them beforehand.
ZEL_DECL(int32_t) GetEan(int32_t, int32_t*, int32_t*, int32_t*)
{
    return 0;
}
// Returns 1, not 0, which the simulator's status codes call kMatchNoFit.
ZEL_DECL(int32_t) matchIni(const char*, int32_t, int32_t, int32_t)
{
    return 1;
}
ZEL_DECL(int32_t) register_printf_callback(PrintfCallbackFn)
{
    return 0;
}
ZEL_DECL(int32_t) SetFilename(const char*)
{
    return 0;
}
ZEL_DECL(int32_t) DoProgram(int32_t)
{
    return 0;
}
ZEL_DECL(int32_t) cleanup_and_reset(int32_t)
{
    return 0;
}
ZEL_DECL(int32_t) GetEanZentu(const char*, int32_t, int32_t*, int32_t*)
{
    return 0;
}
#ifndef FAKE_WITHOUT_MATCH_INI_ZENTU
// Building with FAKE_WITHOUT_MATCH_INI_ZENTU leaves out this one export, which gives the loader a
// library with a function missing.
ZEL_DECL(int32_t) matchIniZentu(const char*, int32_t, int32_t)
{
    return 1;
}
#endif
ZEL_DECL(int32_t) register_printf_callback_zentu(PrintfCallbackFn)
{
    return 0;
}
ZEL_DECL(int32_t) SetFilenameZentu(const char*)
{
    return 0;
}
ZEL_DECL(int32_t) DoProgramZentu(const char*, int32_t)
{
    return 0;
}
ZEL_DECL(int32_t) cleanup_and_reset_zentu(const char*, int32_t)
{
    return 0;
}
// Marks which copy was loaded.
ZEL_DECL(int32_t) fake_devlib_marker(void)
{
    // Differs from the 0 and 1 that the other functions return.
    return 42;
}
