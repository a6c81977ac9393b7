#include "app/readme_loader.h"

#include "app/memo_log.h"
#include "app/readme_lines.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr qint64 kChunkSize = 1 << 20;

} // namespace

TReadmeRead ReadReadmeLines(QIODevice& device)
{
    // Read everything first and split once: the file is read in large chunks
    // and the memo is filled in one step, however long the file is.
    QByteArray bytes;
    if (!device.isSequential() && device.size() > 0)
        bytes.reserve(device.size());
    for (;;) {
        const qsizetype used = bytes.size();
        bytes.resize(used + kChunkSize);
        const qint64 got = device.read(bytes.data() + used, kChunkSize);
        if (got < 0) {
            bytes.resize(used);
            // The line being read when the error came was not read whole.
            return {SplitReadmeLines(CompleteLines(bytes)), true};
        }
        bytes.resize(used + got);
        if (got == 0)
            break;
    }
    return {SplitReadmeLines(bytes), false};
}

void AppendMemoLines(QPlainTextEdit& memo, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QTextDocument* document = memo.document();
    // The instructions are not an edit of the user's that Ctrl+Z could take back.
    const TProgramEdit programEdit(memo);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!document->isEmpty())
        cursor.insertBlock();
    // A lone carriage return is text, not a line end: it shows as in the log,
    // where the memo would otherwise break the line at it.
    cursor.insertText(MemoText(lines.join(QLatin1Char('\n'))));
    cursor.endEditBlock();
}

void LoadReadme(const QString& fileName, QPlainTextEdit& memo)
{
    QFile file(fileName);
    TReadmeRead read;
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        read = ReadReadmeLines(file);
    else
        read.failed = true;
    if (read.failed)
        read.lines.append(
            QCoreApplication::translate("TMainForm", "No instructions were found - cannot find %1").arg(fileName));
    AppendMemoLines(memo, read.lines);
}
