#pragma once
// The standard streams: their kind, their width on a terminal, and what a
// closed pipe does.

#include <cstdio>

namespace platform {

// True when the stream is a terminal (a console window on Windows), where
// text may be redrawn in place; false for a pipe or a file.
bool IsTerminal(std::FILE* stream);

// The width in columns of the terminal (console window) the stream shows on,
// as it is now; 0 for a pipe, a file or a terminal that does not say.
int TerminalColumns(std::FILE* stream);

// A write to a pipe whose reader has gone (a closed terminal's standard
// error, "| head") fails with an error instead of ending the process.
void KeepClosedPipesFromEndingTheProgram();

// Makes standard output line-buffered when it is not a terminal, so a reader
// at the other end of a pipe gets each line as it is written. A reader that
// goes away (a closed pipe) does not end the process: writes then fail.
void PrepareStandardOutput();

} // namespace platform
