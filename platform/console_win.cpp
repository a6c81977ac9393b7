#include "platform/console.h"

#include <io.h>
#include <windows.h>

namespace platform {

bool IsTerminal(std::FILE* stream)
{
    return ::_isatty(::_fileno(stream)) != 0;
}

int TerminalColumns(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(handle, &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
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
