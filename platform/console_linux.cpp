#include "platform/console.h"

#include <csignal>

#include <unistd.h>

namespace platform {

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

void KeepClosedPipesFromEndingTheProgram()
{
    ::signal(SIGPIPE, SIG_IGN);
}

void PrepareStandardOutput()
{
    KeepClosedPipesFromEndingTheProgram();
    if (!IsTerminal(stdout))
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

} // namespace platform
