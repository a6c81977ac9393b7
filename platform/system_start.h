#pragma once
// When the computer was last started: a device that waits for its power cycle
// has had it once the computer has been shut down and started since.

#include <QDateTime>

namespace platform {

// The moment the system started (UTC); null when it cannot be told.
QDateTime SystemStartTime();

} // namespace platform
