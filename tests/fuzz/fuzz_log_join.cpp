// Feeds a text to the log joiner split into arbitrary pieces and checks that
// the pieces give the same log and the same open-line state as the whole text
// in one piece, and that both agree with a small independent model: the text
// split at its line feeds, the first part continuing an open last line.
//
// Input: one header byte (low four bits: number of split points; bit 4: the
// log starts with one line; bit 5: that line, or the empty log, is open), two
// bytes per split point (an offset into the text, taken modulo its length + 1,
// so pieces may be empty), then the text, one character per byte.

#include "update/log_join.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using update::AppendLogText;
using update::TLogLines;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class TListLog : public TLogLines {
public:
    QStringList lines;
    qsizetype endedLines = 0; // line feeds that closed a line
    int LineCount() const override { return int(lines.size()); }
    void ContinueLastLine(const QString& text) override
    {
        Check(!lines.isEmpty());
        lines.last() += text;
    }
    void AppendLine(const QString& line) override { lines.append(line); }
    void LineEnded() override
    {
        Check(!lines.isEmpty());
        ++endedLines;
    }
};

struct TLogState {
    QStringList lines;
    bool lineOpen = false;
};

// The joining rules on the whole text at once. An open line that is missing
// (the user emptied the log) cannot be continued, so the text starts a new one.
TLogState Reference(TLogState state, const QString& text)
{
    if (text.isEmpty())
        return state;
    QStringList segments = text.split(QLatin1Char('\n'));
    const bool endsWithLineFeed = text.endsWith(QLatin1Char('\n'));
    if (endsWithLineFeed)
        segments.removeLast();
    if (state.lineOpen && !state.lines.isEmpty())
        state.lines.last() += segments.takeFirst();
    state.lines += segments;
    state.lineOpen = !endsWithLineFeed;
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t header = data[0];
    const size_t splitCount = std::min<size_t>(header & 0x0f, (size - 1) / 2);
    const uint8_t* rawSplits = data + 1;
    const size_t textStart = 1 + 2 * splitCount;
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data + textStart), qsizetype(size - textStart));

    TLogState start;
    if (header & 0x10)
        start.lines.append(QStringLiteral("earlier line"));
    start.lineOpen = (header & 0x20) != 0;

    std::vector<qsizetype> cuts;
    for (size_t i = 0; i < splitCount; ++i) {
        const unsigned offset = rawSplits[2 * i] | (unsigned(rawSplits[2 * i + 1]) << 8);
        cuts.push_back(qsizetype(offset % unsigned(text.size() + 1)));
    }
    cuts.push_back(text.size());
    std::sort(cuts.begin(), cuts.end());

    TListLog pieces;
    pieces.lines = start.lines;
    bool piecesOpen = start.lineOpen;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        piecesOpen = AppendLogText(pieces, piecesOpen, text.sliced(from, cut - from));
        from = cut;
    }

    TListLog whole;
    whole.lines = start.lines;
    const bool wholeOpen = AppendLogText(whole, start.lineOpen, text);

    const TLogState expected = Reference(start, text);
    Check(pieces.lines == whole.lines && piecesOpen == wholeOpen);
    // Every line feed closes one line, however the text was split.
    Check(pieces.endedLines == text.count(QLatin1Char('\n')) && whole.endedLines == pieces.endedLines);
    Check(whole.lines == expected.lines && wholeOpen == expected.lineOpen);
    return 0;
}
