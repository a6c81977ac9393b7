#pragma once
// The log memo seen as lines for the joining step.
//
// Each line of the log ends with a line break, as a line added to a memo does,
// so the document always ends in an empty paragraph: an empty document has no
// lines, and a document holding one empty line ("\n") has one. Text the user
// typed after the last line break counts as a line of its own.

#include "update/log_relay.h"

class QPlainTextEdit;
class QTextDocument;

// The form a line takes in the memo (update::ShownLogText).
QString MemoText(const QString& text);

// While it lives, changes to the memo are the program's own: they cannot be
// undone, and the user's edits before them cannot be undone across them (the
// undo steps are dropped). What the user types afterwards is undoable again.
class TProgramEdit {
public:
    explicit TProgramEdit(QPlainTextEdit& memo);
    ~TProgramEdit();
    TProgramEdit(const TProgramEdit&) = delete;
    TProgramEdit& operator=(const TProgramEdit&) = delete;

private:
    QTextDocument& m_document;
    bool m_undoWasOn;
};

// The wizard's log sink: the log memo. A line feed that closes a line needs
// nothing here: the memo shows a line as it grows.
class TMemoLog : public update::TLogSink {
public:
    explicit TMemoLog(QPlainTextEdit& memo);
    int LineCount() const override;
    void ContinueLastLine(const QString& text) override;
    void AppendLine(const QString& line) override;
    void ProgressShown() override { ShowEndSoon(); }
    void LineShown() override { ShowEnd(); }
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
