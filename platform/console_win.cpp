#include "platform/console.h"

#include <io.h>

namespace platform {

bool IsTerminal(std::FILE* stream)
{
    return ::_isatty(::_fileno(stream)) != 0;
}

void KeepClosedPipesFromEndingTheProgram()
{
    // Windows has no such signal: the write fails with ERROR_NO_DATA.
}

void PrepareStandardOutput()
{
    // The C runtime buffers a pipe whole and knows no line buffering for it:
    // each line is flushed where it is written.
    if (!IsTerminal(stdout))
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
}

} // namespace platform
