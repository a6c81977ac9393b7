#pragma once
// The standard streams of a program without a window.

#include <cstdio>

namespace platform {

// True when the stream is a terminal (a console window on Windows), where
// text may be redrawn in place; false for a pipe or a file.
bool IsTerminal(std::FILE* stream);

// Makes standard output line-buffered when it is not a terminal, so a reader
// at the other end of a pipe gets each line as it is written. A reader that
// goes away (a closed pipe) does not end the process: writes then fail quietly.
void PrepareStandardOutput();

} // namespace platform
