#pragma once
// Calling convention and linkage shared by the three device libraries.

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#endif

// The Windows API's calling convention. x64 has only one convention, which
// __stdcall then names, and its exports carry no decoration; a 32-bit build
// would have to export the names undecorated too (GNU ld: --kill-at).
#if defined(_WIN32)
#define ZEL_API __stdcall
#else
#define ZEL_API
#endif

// The simulated libraries define ZEL_BUILDING_LIBRARY to export the functions;
// the program never links them and reaches them only through the loader.
#if defined(ZEL_BUILDING_LIBRARY)
#if defined(_WIN32)
#define ZEL_EXPORT __declspec(dllexport)
#else
#define ZEL_EXPORT __attribute__((visibility("default")))
#endif
#else
#define ZEL_EXPORT
#endif

#ifdef __cplusplus
#define ZEL_EXTERN_C extern "C"
#else
#define ZEL_EXTERN_C
#endif

#define ZEL_DECL(ret) ZEL_EXTERN_C ZEL_EXPORT ret ZEL_API
