// libvaxo_flash: the older family's flashing library, a front end of the simulator core.

#define ZEL_BUILDING_LIBRARY
#include "devlibs/flash_libs.h"
#include "sim/core_api.h"

ZEL_DECL(int32_t) GetEan(int32_t card, int32_t* id1, int32_t* id2, int32_t* id3)
{
    // The core takes the output pointers as one array of three. The functions of this family have
    // no tag parameter, so null goes in its place.
    int32_t* ids[3] = {id1, id2, id3};
    return zelsim_core_get_ean(kZelsimVaxo, nullptr, card, ids);
}

ZEL_DECL(int32_t) matchIni(const char* path, int32_t id1, int32_t id2, int32_t id3)
{
    // Same order as in GetEan, since the core can tell the identities apart only by their
    // position.
    const int32_t ids[3] = {id1, id2, id3};
    return zelsim_core_match(kZelsimVaxo, path, ids);
}

ZEL_DECL(int32_t) register_printf_callback(PrintfCallbackFn callback)
{
    return zelsim_core_register(kZelsimVaxo, callback);
}

ZEL_DECL(int32_t) SetFilename(const char* name)
{
    return zelsim_core_set_filename(kZelsimVaxo, name);
}

ZEL_DECL(int32_t) DoProgram(int32_t card)
{
    return zelsim_core_program(kZelsimVaxo, nullptr, card);
}

ZEL_DECL(int32_t) cleanup_and_reset(int32_t card)
{
    return zelsim_core_reset_device(kZelsimVaxo, nullptr, card);
}
