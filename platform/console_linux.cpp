/*
 * Answers for a stream by asking about its file descriptor, and sets how the process meets a
 * closed pipe.
 */
#include "platform/console.h"

#include <csignal>

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

int TerminalColumns(std::FILE* stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void KeepClosedPipesFromEndingTheProgram()
{
    ::signal(SIGPIPE, SIG_IGN);
}

void PrepareStandardOutput()
{
    KeepClosedPipesFromEndingTheProgram();
    // setvbuf has to run before anything is written to the stream.
    if (!IsTerminal(stdout))
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

} // namespace platform
