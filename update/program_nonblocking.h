#pragma once
// The wait while a worker makes its device's programming call: the worker
// runs, and the calling thread serves every event meanwhile, so a window
// stays live and the progress hand-overs are served. Needs only the
// application object of QtCore.

#include <cstdint>

class TProgramThread;

namespace update {

// Starts the worker, waits for its ready signal, gives the go signal and waits
// for the done signal, serving events all along; then processes events once
// more and returns the programming call's result (0: programmed). -1 when the
// worker is null, has no events, or ended without its signal.
int32_t ProgramNonblocking(TProgramThread* thread);

} // namespace update
