#include "update/memo_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

bool IsEmpty(const QTextBlock& block)
{
    return block.length() <= 1; // the length counts the paragraph separator
}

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
    QTextCursor cursor(last);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(MemoText(text));
}

void TMemoLog::AppendLine(const QString& line)
{
    QTextCursor cursor(m_memo.document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (!IsEmpty(cursor.block()))
        cursor.insertBlock();
    cursor.insertText(MemoText(line));
    cursor.insertBlock();
    cursor.endEditBlock();
}

void TMemoLog::ShowEnd()
{
    QScrollBar* scrollBar = m_memo.verticalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
}
