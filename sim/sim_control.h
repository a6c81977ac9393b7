#pragma once
// Functions of the simulated bus library that only tests call: replace the
// simulated world, read the call trace. The program never uses them.

#include "devlibs/zel_api.h"

// 0 when the scenario text was taken; otherwise the world stays as it was and
// zelsim_last_error tells why. Also clears the trace, the registered print
// callbacks, the file names given to the flashing libraries, open handles and
// the initialisation count, then reads the scenario's state file, if any.
ZEL_DECL(int32_t) zelsim_reset(const char* scenarioText);

// From now on the libraries answer from the recording text (format:
// devlibs/recording_format.h) until the next zelsim_reset; speed divides the
// recorded times, 0 does not wait. Also clears the trace. 0 when taken;
// otherwise zelsim_last_error tells why and the libraries answer from the world.
ZEL_DECL(int32_t) zelsim_replay(const char* recordingText, double speed);

// Writes the trace (one call per line, see sim/README.md) into buffer, at most
// size - 1 bytes and a zero byte; returns the length of the whole trace text.
ZEL_DECL(uint32_t) zelsim_trace(char* buffer, uint32_t size);
ZEL_DECL(void) zelsim_clear_trace(void);

// The reason the last zelsim_reset (or the scenario loaded at start) failed; "" if it did not.
ZEL_DECL(uint32_t) zelsim_last_error(char* buffer, uint32_t size);

// The id that the trace gives the calling thread.
ZEL_DECL(uint64_t) zelsim_thread_id(void);
