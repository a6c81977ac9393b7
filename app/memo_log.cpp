#include "app/memo_log.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

bool IsEmpty(const QTextBlock& block)
{
    return block.length() <= 1; // the length counts the paragraph separator
}

// Inserts text at the end of block as one edit. Inside an edit a cursor does
// not work out its place on screen, which would lay out the line at once; for
// the same reason the cursor is placed by position, not moved by lines.
void InsertAtEnd(const QTextBlock& block, const QString& text)
{
    QTextCursor cursor(block);
    cursor.beginEditBlock();
    cursor.setPosition(block.position() + block.length() - 1); // before the paragraph separator
    cursor.insertText(text);
    cursor.endEditBlock();
}

// Paces the scrolling and repainting of one memo. The first change after a
// quiet spell is shown at once and opens a frame; later changes within the
// frame are held and shown together when it ends, which opens the next frame.
//
// Holding also quiets the memo's text layout: a visible memo otherwise lays
// out every new line as it arrives to size its scroll bar, which costs more
// than handing the text over from the worker. The layout's own bookkeeping
// goes on; only its notices wait for the frame's end.
class TFramePacer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFrame{20};

    explicit TFramePacer(QPlainTextEdit& memo) : QObject(&memo), m_memo(memo)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(kFrame);
        connect(&m_timer, &QTimer::timeout, this, &TFramePacer::EndFrame);
    }

    static TFramePacer& Of(QPlainTextEdit& memo)
    {
        auto* pacer = memo.findChild<TFramePacer*>(QString(), Qt::FindDirectChildrenOnly);
        return pacer != nullptr ? *pacer : *new TFramePacer(memo);
    }

    void Changed()
    {
        if (!m_timer.isActive()) {
            TMemoLog(m_memo).ShowEnd();
            m_timer.start();
        } else if (m_heldLayout == nullptr) {
            m_memo.setUpdatesEnabled(false);
            m_heldLayout = m_memo.document()->documentLayout();
            m_layoutWasQuiet = m_heldLayout->blockSignals(true);
        }
    }

private:
    void EndFrame()
    {
        if (m_heldLayout == nullptr)
            return;
        m_heldLayout->blockSignals(m_layoutWasQuiet);
        emit m_heldLayout->documentSizeChanged(m_heldLayout->documentSize());
        m_heldLayout = nullptr;
        TMemoLog(m_memo).ShowEnd();
        m_memo.setUpdatesEnabled(true);
        m_timer.start();
    }

    QPlainTextEdit& m_memo;
    QTimer m_timer;
    QPointer<QAbstractTextDocumentLayout> m_heldLayout; // set while a frame holds changes
    bool m_layoutWasQuiet = false;
};

} // namespace

QString MemoText(const QString& text)
{
    return update::ShownLogText(text);
}

TProgramEdit::TProgramEdit(QPlainTextEdit& memo)
    : m_document(*memo.document()), m_undoWasOn(m_document.isUndoRedoEnabled())
{
    // Turning undo off drops its steps; an undo step per text would also grow
    // for as long as the log does.
    m_document.setUndoRedoEnabled(false);
}

TProgramEdit::~TProgramEdit()
{
    m_document.setUndoRedoEnabled(m_undoWasOn);
}

TMemoLog::TMemoLog(QPlainTextEdit& memo) : m_memo(memo) {}

int TMemoLog::LineCount() const
{
    const QTextDocument* document = m_memo.document();
    return document->blockCount() - (IsEmpty(document->lastBlock()) ? 1 : 0);
}

void TMemoLog::ContinueLastLine(const QString& text)
{
    if (text.isEmpty())
        return;
    QTextBlock last = m_memo.document()->lastBlock();
    if (IsEmpty(last) && last.previous().isValid())
        last = last.previous();
    // Insert at the end of the line only: the rest of the document is not touched.
    const TProgramEdit programEdit(m_memo);
    InsertAtEnd(last, MemoText(text));
}

void TMemoLog::AppendLine(const QString& line)
{
    // One insertion, so the memo takes in one change; the line breaks become paragraphs.
    const QTextBlock last = m_memo.document()->lastBlock();
    const QString breakBefore = IsEmpty(last) ? QString() : QStringLiteral("\n");
    const TProgramEdit programEdit(m_memo);
    InsertAtEnd(last, breakBefore + MemoText(line) + QLatin1Char('\n'));
}

void TMemoLog::ShowEnd()
{
    QScrollBar* scrollBar = m_memo.verticalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
}

void TMemoLog::ShowEndSoon()
{
    TFramePacer::Of(m_memo).Changed();
}

#include "memo_log.moc"
