// Feeds arbitrary bytes to the readme line splitting and decoding, checking
// what must always hold: one line per LF plus an open last line, no line
// holding a LF, and the whole-lines prefix splitting into the LF-ended lines.

#include "app/readme_lines.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineFeeds = bytes.count('\n');
    const bool openLastLine = !bytes.isEmpty() && !bytes.endsWith('\n');

    const QStringList lines = SplitReadmeLines(bytes);
    Check(lines.size() == lineFeeds + (openLastLine ? 1 : 0));
    for (const QString& line : lines)
        Check(!line.contains(QLatin1Char('\n')));

    const QByteArrayView whole = CompleteLines(bytes);
    Check(whole.size() <= bytes.size() && bytes.startsWith(whole));
    Check(whole.isEmpty() || whole.endsWith('\n'));
    const QStringList wholeLines = SplitReadmeLines(whole);
    Check(wholeLines.size() == lineFeeds);
    for (qsizetype i = 0; i < wholeLines.size(); ++i)
        Check(wholeLines[i] == lines[i]);
    return 0;
}
