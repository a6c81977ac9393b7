#pragma once
// The log memo seen as lines for the joining step.
//
// Each line of the log ends with a line break, as a line added to a memo does,
// so the document always ends in an empty paragraph: an empty document has no
// lines, and a document holding one empty line ("\n") has one. Text the user
// typed after the last line break counts as a line of its own.

#include "update/log_join.h"

class QPlainTextEdit;

// The form a line takes in the memo. A text document treats a carriage return
// (and the Unicode paragraph separator) as a paragraph break, which would split
// the line; they are shown as their visible pictures instead, so the line stays
// whole and the character stays in view.
QString MemoText(const QString& text);

class TMemoLog : public TLogLines {
public:
    explicit TMemoLog(QPlainTextEdit& memo);
    int LineCount() const override;
    void ContinueLastLine(const QString& text) override;
    void AppendLine(const QString& line) override;
    // Scrolls so that the last line is in view.
    void ShowEnd();
    // Keeps the last line in view as text keeps coming: the first change is
    // shown at once, and while changes follow each other closely the memo is
    // scrolled and repainted once per frame instead of once per change, which
    // would cost more than handing a text over from the worker.
    void ShowEndSoon();

private:
    QPlainTextEdit& m_memo;
};
