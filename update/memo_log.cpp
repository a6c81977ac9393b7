#include "update/memo_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

bool IsEmpty(const QTextBlock& block)
{
    return block.length() <= 1; // the length counts the paragraph separator
}

// Paces the scrolling and repainting of one memo. The first change after a
// quiet spell is shown at once and opens a frame; changes within the frame
// only mark it, with the memo's updates held, and the frame's end shows them
// all in one repaint and opens the next frame.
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
        } else if (!m_held) {
            m_held = true;
            m_memo.setUpdatesEnabled(false);
        }
    }

private:
    void EndFrame()
    {
        if (!m_held)
            return;
        m_held = false;
        TMemoLog(m_memo).ShowEnd();
        m_memo.setUpdatesEnabled(true);
        m_timer.start();
    }

    QPlainTextEdit& m_memo;
    QTimer m_timer;
    bool m_held = false;
};

} // namespace

QString MemoText(const QString& text)
{
    const auto breaksParagraph = [](QChar c) {
        return c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
    };
    if (std::none_of(text.cbegin(), text.cend(), breaksParagraph))
        return text;
    QString shown = text;
    for (QChar& c : shown) {
        if (c == QLatin1Char('\r'))
            c = QChar(0x240D); // SYMBOL FOR CARRIAGE RETURN
        else if (c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
        else if (breaksParagraph(c)) // the frame markers of a text document
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

TMemoLog::TMemoLog(QPlainTextEdit& memo) : m_memo(memo)
{
    // What the program writes is not an edit of the user's to undo, and an undo
    // step per text would grow for as long as the log does.
    if (memo.document()->isUndoRedoEnabled())
        memo.document()->setUndoRedoEnabled(false);
}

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
    QTextCursor cursor(last);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(MemoText(text));
}

void TMemoLog::AppendLine(const QString& line)
{
    QTextCursor cursor(m_memo.document());
    cursor.movePosition(QTextCursor::End);
    // One insertion, so the memo takes in one change; the line breaks become paragraphs.
    const QString breakBefore = IsEmpty(cursor.block()) ? QString() : QStringLiteral("\n");
    cursor.insertText(breakBefore + MemoText(line) + QLatin1Char('\n'));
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
