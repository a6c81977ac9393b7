#pragma once
// Where the program keeps what it leaves for later: the records of its update
// runs and their history, per user.

#include <QString>

namespace platform {

// The folder of the run records, with '/' separators; it need not exist yet.
// Linux: $XDG_STATE_HOME/zentuflash/runs, ~/.local/state/zentuflash/runs when
// that is unset or not absolute. Windows: %LOCALAPPDATA%\Quorin\zentuflash\runs.
QString RunRecordsFolder();

} // namespace platform
