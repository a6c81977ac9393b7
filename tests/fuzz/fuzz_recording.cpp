// Reads any bytes as a recording. What reads is written out again and read
// back, which must succeed and give the same text when written once more
// (the first writing rounds times to what a line holds); every call read can
// be described as the replay names it.
//
// Input: the text of a recording, as a file holds it.

#include "devlibs/recording_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace recording;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Written(const TRecording& recording)
{
    std::string text = HeaderLine(recording.header);
    for (const TCall& call : recording.calls) {
        for (const TPrint& print : call.prints)
            text += PrintLine(print);
        text += CallLine(call);
    }
    for (const TPrint& print : recording.trailingPrints)
        text += PrintLine(print);
    if (recording.unfinished)
        text += BeginLine(*recording.unfinished);
    if (recording.ended)
        text += EndLine(0);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TRecording first;
    std::string error;
    if (!ReadRecording(std::string_view(reinterpret_cast<const char*>(data), size), first, error)) {
        Check(!error.empty());
        return 0;
    }
    for (const TCall& call : first.calls)
        Check(!DescribeCall(*call.function, call.args).empty());
    const std::string once = Written(first);
    TRecording second;
    Check(ReadRecording(once, second, error));
    Check(!second.lastLineCut && second.calls.size() == first.calls.size() && second.ended == first.ended &&
          second.unfinished.has_value() == first.unfinished.has_value());
    Check(Written(second) == once);
    return 0;
}
