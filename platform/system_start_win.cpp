#include "platform/system_start.h"

#include <windows.h>

namespace platform {

QDateTime SystemStartTime()
{
    // Counts the time asleep too; with fast startup a shutdown is a hibernation,
    // but the power-cycle notice asks for a complete shutdown.
    return QDateTime::currentDateTimeUtc().addMSecs(-qint64(GetTickCount64()));
}

} // namespace platform
