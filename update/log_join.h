#pragma once
// Joins the pieces of progress text that a flashing library prints into the
// lines of the log. A piece need not be a whole line: a piece without a line
// feed at its end leaves the last line open for the next piece.

#include <QString>

namespace update {

// The operations the joining step needs from the log.
class TLogLines {
public:
    virtual ~TLogLines() = default;
    virtual int LineCount() const = 0;
    // Replaces the last line by itself followed by text.
    virtual void ContinueLastLine(const QString& text) = 0;
    virtual void AppendLine(const QString& line) = 0;
    // A line feed has closed the last line. A log on screen has nothing to do
    // here; a log that writes whole lines (a terminal) writes it out now.
    virtual void LineEnded() {}
};

// Shows text in the log and returns the new state of lineOpen (true while the
// last line of the log is unfinished). A line feed ends a line; a carriage
// return is an ordinary character.
bool AppendLogText(TLogLines& log, bool lineOpen, const QString& text);

// The form a line takes in a log on screen, which a record of the log keeps
// too. A text document takes a carriage return, the Unicode paragraph
// separator and its own frame markers for paragraph breaks, which would split
// the line. A carriage return has no visible form in a line, so it is left
// out, as a memo on Windows shows it; the paragraph separator becomes a line
// separator, a frame marker the replacement character.
QString ShownLogText(const QString& text);

} // namespace update
