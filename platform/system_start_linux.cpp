#include "platform/system_start.h"

#include <ctime>

namespace platform {

QDateTime SystemStartTime()
{
    // CLOCK_BOOTTIME counts the time asleep too: the machine was not off then.
    timespec sinceStart{};
    if (clock_gettime(CLOCK_BOOTTIME, &sinceStart) != 0)
        return QDateTime();
    const qint64 ms = qint64(sinceStart.tv_sec) * 1000 + sinceStart.tv_nsec / 1000000;
    return QDateTime::currentDateTimeUtc().addMSecs(-ms);
}

} // namespace platform
