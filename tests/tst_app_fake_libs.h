#pragma once
// A CAN interface library in the test process for the window's tests: no
// devices, every call recorded, and a hook that can make a call fail.

#include "devlibs/device_libs.h"

#include <QStringList>

#include <functional>

namespace AppFakeLibs {

inline QStringList calls;
inline int32_t channelCount = 0;
inline std::function<void(const QString& call)> onCall;

inline void Reset()
{
    calls.clear();
    channelCount = 0;
    onCall = nullptr;
}

inline void Record(const char* call)
{
    calls.append(QString::fromLatin1(call));
    if (onCall)
        onCall(calls.last());
}

inline int32_t ZEL_API Initialize()
{
    Record("busInitializeLibrary");
    return 0;
}

inline int32_t ZEL_API Unload()
{
    Record("busUnloadLibrary");
    return 0;
}

inline int32_t ZEL_API NumberOfChannels(int32_t* count)
{
    Record("busGetNumberOfChannels");
    *count = channelCount;
    return 0;
}

// Every channel reports nothing: no row is built from it.
inline int32_t ZEL_API ChannelData(int32_t, int32_t, void*, uint32_t)
{
    Record("busGetChannelData");
    return -2;
}

inline TDeviceLibs Libs()
{
    TDeviceLibs libs;
    libs.busInitializeLibrary = &Initialize;
    libs.busUnloadLibrary = &Unload;
    libs.busGetNumberOfChannels = &NumberOfChannels;
    libs.busGetChannelData = &ChannelData;
    return libs;
}

} // namespace AppFakeLibs
