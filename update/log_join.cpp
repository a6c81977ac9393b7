#include "update/log_join.h"

namespace update {

namespace {

// An open line that the user has deleted by hand cannot be continued, so the
// text then starts a line of its own.
void EndSegment(TLogLines& log, bool lineOpen, const QString& segment)
{
    if (lineOpen && log.LineCount() > 0)
        log.ContinueLastLine(segment);
    else
        log.AppendLine(segment);
}

} // namespace

bool AppendLogText(TLogLines& log, bool lineOpen, const QString& text)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), start);
        if (lineFeed < 0)
            break;
        EndSegment(log, lineOpen, text.sliced(start, lineFeed - start));
        log.LineEnded();
        lineOpen = false;
        start = lineFeed + 1;
    }
    if (start == text.size())
        return lineOpen;
    EndSegment(log, lineOpen, text.sliced(start));
    return true;
}

QString ShownLogText(const QString& text)
{
    // Whole readmes and long library lines pass through here: the string's own
    // searches are quick, and the text is copied only when something changes.
    QString shown = text;
    if (shown.contains(QLatin1Char('\r')))
        shown.remove(QLatin1Char('\r'));
    if (shown.contains(QChar::ParagraphSeparator))
        shown.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    for (const QChar frameMarker : {QChar(0xFDD0), QChar(0xFDD1)}) {
        if (shown.contains(frameMarker))
            shown.replace(frameMarker, QChar::ReplacementCharacter);
    }
    return shown;
}

} // namespace update
