#include "platform/console.h"

#include <csignal>

#include <unistd.h>

namespace platform {

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

void PrepareStandardOutput()
{
    ::signal(SIGPIPE, SIG_IGN);
    if (!IsTerminal(stdout))
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

} // namespace platform
