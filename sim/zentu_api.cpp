// libzentu_flash: the newer family's flashing library, a front end of the simulator core.

#define ZEL_BUILDING_LIBRARY
#include "devlibs/flash_libs.h"
#include "sim/core_api.h"

ZEL_DECL(int32_t) GetEanZentu(const char* tag, int32_t card, int32_t* id1, int32_t* id2)
{
    // The caller supplies two outputs; the third slot is null because the core's array has three
    // places and there is nowhere to store another value.
    int32_t* ids[3] = {id1, id2, nullptr};
    return zelsim_core_get_ean(kZelsimZentu, tag, card, ids);
}

ZEL_DECL(int32_t) matchIniZentu(const char* path, int32_t id1, int32_t id2)
{
    // The third place is a fixed 0 to fill the array that the core shares between both families;
    // callers here pass only two identities.
    const int32_t ids[3] = {id1, id2, 0};
    return zelsim_core_match(kZelsimZentu, path, ids);
}

ZEL_DECL(int32_t) register_printf_callback_zentu(PrintfCallbackFn callback)
{
    return zelsim_core_register(kZelsimZentu, callback);
}

ZEL_DECL(int32_t) SetFilenameZentu(const char* name)
{
    return zelsim_core_set_filename(kZelsimZentu, name);
}

ZEL_DECL(int32_t) DoProgramZentu(const char* tag, int32_t card)
{
    return zelsim_core_program(kZelsimZentu, tag, card);
}

ZEL_DECL(int32_t) cleanup_and_reset_zentu(const char* tag, int32_t card)
{
    return zelsim_core_reset_device(kZelsimZentu, tag, card);
}
