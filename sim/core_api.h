#pragma once
// The simulator core lives in the bus library; the two flashing libraries are
// thin front ends that call these, so all three share one world and one trace.

#include "devlibs/flash_libs.h"

#if defined(_WIN32)
#if defined(ZELSIM_BUILDING_CORE)
#define ZELSIM_CORE_DECL(ret) extern "C" __declspec(dllexport) ret
#else
#define ZELSIM_CORE_DECL(ret) extern "C" __declspec(dllimport) ret
#endif
#else
#define ZELSIM_CORE_DECL(ret) extern "C" __attribute__((visibility("default"))) ret
#endif

enum : int32_t { kZelsimVaxo = 0, kZelsimZentu = 1 };

// tag is null for the older family, whose calls take none; ids has room for 3.
ZELSIM_CORE_DECL(int32_t) zelsim_core_get_ean(int32_t family, const char* tag, int32_t card, int32_t* ids[3]);
ZELSIM_CORE_DECL(int32_t) zelsim_core_match(int32_t family, const char* path, const int32_t ids[3]);
ZELSIM_CORE_DECL(int32_t) zelsim_core_register(int32_t family, PrintfCallbackFn callback);
ZELSIM_CORE_DECL(int32_t) zelsim_core_set_filename(int32_t family, const char* name);
ZELSIM_CORE_DECL(int32_t) zelsim_core_program(int32_t family, const char* tag, int32_t card);
ZELSIM_CORE_DECL(int32_t) zelsim_core_reset_device(int32_t family, const char* tag, int32_t card);
