/*
 * Declares the C functions of both flashing libraries. TDeviceLibs takes its slot types from these
 * declarations and the loader looks each function up by the same name, so a changed name or
 * signature must match what the library exports.
 */
#pragma once
// The two device flashing libraries: vaxo_flash (older family) and zentu_flash (newer family).

#include "devlibs/zel_api.h"

// There is no context argument, so a callback cannot tell which library called it; the recorder
// therefore has one function for each.
typedef void(ZEL_API* PrintfCallbackFn)(const char* text);

// Older family, vaxo_flash.
ZEL_DECL(int32_t) GetEan(int32_t card, int32_t* id1, int32_t* id2, int32_t* id3);
ZEL_DECL(int32_t) matchIni(const char* path, int32_t id1, int32_t id2, int32_t id3);
ZEL_DECL(int32_t) register_printf_callback(PrintfCallbackFn callback);
ZEL_DECL(int32_t) SetFilename(const char* name);
ZEL_DECL(int32_t) DoProgram(int32_t card);
ZEL_DECL(int32_t) cleanup_and_reset(int32_t card);

// Newer family, zentu_flash.
ZEL_DECL(int32_t) GetEanZentu(const char* tag, int32_t card, int32_t* id1, int32_t* id2);
ZEL_DECL(int32_t) matchIniZentu(const char* path, int32_t id1, int32_t id2);
ZEL_DECL(int32_t) register_printf_callback_zentu(PrintfCallbackFn callback);
ZEL_DECL(int32_t) SetFilenameZentu(const char* name);
ZEL_DECL(int32_t) DoProgramZentu(const char* tag, int32_t card);
ZEL_DECL(int32_t) cleanup_and_reset_zentu(const char* tag, int32_t card);
