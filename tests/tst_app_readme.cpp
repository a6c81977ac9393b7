// The instructions file: splitting bytes into lines, reading a file or a
// device that fails, and what the memo shows.

#include "app/readme_lines.h"
#include "app/readme_loader.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

namespace {

// The path follows the trailing space exactly as it was passed to LoadReadme.
const QString kMissing = QStringLiteral("No instructions were found - cannot find ");

// The memo's lines, one per text block.
QStringList MemoLines(const QPlainTextEdit& memo)
{
    QStringList lines;
    // An empty document still has one block, so without this check an empty memo would give one
    // empty line instead of none. A memo holding a single empty line therefore also reads as no
    // lines.
    if (memo.document()->isEmpty())
        return lines;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

// Hands out its bytes in small pieces, then fails every read.
class TFailingDevice : public QIODevice {
public:
    // Unbuffered makes reads go straight to readData, so the small pieces and the failure reach
    // the reader as they are made.
    explicit TFailingDevice(QByteArray bytes) : m_bytes(std::move(bytes)) { open(ReadOnly | Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    // Gives at most three bytes a call: "one\r\ntwo\nthr" can arrive as "one", "\r\nt", "wo\n",
    // "thr", so lines are cut across pieces. Once the bytes are used up it returns -1, an error,
    // and not 0.
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_bytes.isEmpty())
            return -1;
        const qint64 n = qMin<qint64>(qMin<qint64>(maxSize, 3), m_bytes.size());
        memcpy(data, m_bytes.constData(), size_t(n));
        m_bytes.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
};

} // namespace

// The tests go from the inside out: SplitReadmeLines on bytes alone, ReadReadmeLines on a device
// that fails part way, and LoadReadme on real files in m_dir, judged by the memo's text blocks.
// The splitter keeps a stray CR that the memo does not show, so the two row tables expect
// different results for the same bytes.
class TestAppReadme : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Returns a null string when the file can't be opened or not all bytes are accepted. The file
    // object closes on return, so the bytes are flushed before a caller reads them.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void splitLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("nothing") << QByteArray() << QStringList();
        QTest::newRow("one line, no line end") << QByteArray("only") << QStringList{"only"};
        // A line end closes a line and does not open another: two LFs give two lines, not three.
        QTest::newRow("LF at the end adds no line") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("CR LF, last line open") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("mixed line ends") << QByteArray("a\nb\r\nc") << QStringList{"a", "b", "c"};
        QTest::newRow("a lone line end is one empty line") << QByteArray("\n") << QStringList{""};
        // Four line ends give four lines, the last one empty because the final LF closes a line
        // with nothing in it.
        QTest::newRow("empty lines kept") << QByteArray("\r\n\r\na\n\n") << QStringList{"", "", "a", ""};
        QTest::newRow("lone CR is text") << QByteArray("a\rb\n") << QStringList{"a\rb"};
        QTest::newRow("CR at the very end is text") << QByteArray("a\r") << QStringList{"a\r"};
        // Only the CR directly before the LF belongs to the line end; the one before it stays as
        // text.
        QTest::newRow("CR CR LF keeps one CR") << QByteArray("a\r\r\nb") << QStringList{"a\r", "b"};
        // The length 5 is given because a plain literal would be cut at its first NUL. The bytes
        // after the LF, a single NUL, form a last line without a line end.
        QTest::newRow("NUL bytes kept") << QByteArray("a\0b\n\0", 5)
                                        << QStringList{QString::fromLocal8Bit(QByteArray("a\0b", 3)),
                                                       QString::fromLocal8Bit(QByteArray("\0", 1))};
        // The expected text goes through the same local 8-bit decoding, so the row does not depend
        // on which encoding the system uses.
        QTest::newRow("8-bit text") << QByteArray("caf\xc3\xa9\n\xff\xfe")
                                    << QStringList{QString::fromLocal8Bit("caf\xc3\xa9"),
                                                   QString::fromLocal8Bit("\xff\xfe")};
    }

    void splitLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(SplitReadmeLines(bytes), lines);
    }

    void loadReadme_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("empty file shows nothing") << QByteArray() << QStringList();
        QTest::newRow("last line without line end")
            << QByteArray("Step 1\r\nStep 2") << QStringList{"Step 1", "Step 2"};
        QTest::newRow("line end at the end") << QByteArray("Step 1\r\nStep 2\r\n") << QStringList{"Step 1", "Step 2"};
        QTest::newRow("first line empty") << QByteArray("\nStep 1\n") << QStringList{"", "Step 1"};
        QTest::newRow("only empty lines") << QByteArray("\r\n\r\n") << QStringList{"", ""};
        // Only CR LF and LF end a line; a lone CR shows as in the log: not at all.
        QTest::newRow("lone CR") << QByteArray("one\rtwo\r\nthree") << QStringList{"onetwo", "three"};
        // SplitReadmeLines keeps this CR as "a\r"; in the memo it is gone, and no empty second
        // line appears in its place.
        QTest::newRow("CR at the very end") << QByteArray("a\r") << QStringList{"a"};
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "b"};
    }

    void loadReadme()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);

        const QString path = WriteFile(QStringLiteral("readme.txt"), bytes);
        QVERIFY(!path.isEmpty());
        QPlainTextEdit memo;
        LoadReadme(path, memo);
        QCOMPARE(MemoLines(memo), lines);
    }

    // The loaded instructions are not an edit that Ctrl+Z or Undo in the memo's
    // menu could take back; what the user types is.
    void instructionsCannotBeUndone()
    {
        const QString path = WriteFile(QStringLiteral("undo.txt"), "Step 1\r\nStep 2\r\n");
        QPlainTextEdit memo;
        memo.show();
        memo.setFocus();
        LoadReadme(path, memo);
        // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
        const std::unique_ptr<QMenu> menu(memo.createStandardContextMenu());
        // Found by object name, as the entry's visible text can be translated and carries its
        // shortcut.
        const auto* undo = menu->findChild<QAction*>(QStringLiteral("edit-undo"));
        QVERIFY(undo);
        QVERIFY(!undo->isEnabled());
        const QStringList loaded{"Step 1", "Step 2"};
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(MemoLines(memo), loaded);

        // Loading leaves the cursor at the start, so it is moved first; otherwise the typed text
        // would land before "Step 1".
        memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&memo, QStringLiteral(" done"));
        QCOMPARE(MemoLines(memo), (QStringList{"Step 1", "Step 2 done"}));
        // The five typed characters were inserted one after another, and Qt merges them into one
        // undo step.
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(MemoLines(memo), loaded);
        // With the typing undone nothing is left to take back, so a further Ctrl+Z must not reach
        // the loaded lines.
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(MemoLines(memo), loaded);
    }

    void unreadableReadme_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("directory");

        // The parent folder does not exist either.
        QTest::newRow("missing") << QStringLiteral("missing/readme.txt") << false;
        QTest::newRow("a directory") << QStringLiteral("folder/readme.txt") << true;
    }

    void unreadableReadme()
    {
        QFETCH(QString, name);
        QFETCH(bool, directory);

        const QString path = m_dir.filePath(name);
        // Creates a directory under the very name that is to be read, so the path exists but is no
        // readable file.
        if (directory)
            QVERIFY(QDir().mkpath(path));
        QPlainTextEdit memo;
        LoadReadme(path, memo);
        QCOMPARE(MemoLines(memo), QStringList{kMissing + path});
    }

    // The same relative name is loaded twice, before and after the file is removed. The message
    // must repeat the name as given, not an absolute path, and the second load adds to the first
    // one's line.
    void relativeNameAsGiven()
    {
        QVERIFY(!WriteFile(QStringLiteral("readme.txt"), "x\n").isEmpty());
        const QString oldDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QPlainTextEdit memo;
        LoadReadme(QStringLiteral("readme.txt"), memo);
        QFile::remove(QStringLiteral("readme.txt"));
        LoadReadme(QStringLiteral("readme.txt"), memo);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave later tests in the temporary directory.
        QDir::setCurrent(oldDir);
        QCOMPARE(MemoLines(memo), (QStringList{"x", kMissing + QStringLiteral("readme.txt")}));
    }

    // Lines that were closed before the error are kept, while the unfinished "thr" is dropped,
    // since its rest was never read. The caller learns of the error from the failed flag.
    void readErrorKeepsTheLinesReadWhole()
    {
        TFailingDevice device("one\r\ntwo\nthr");
        const TReadmeRead read = ReadReadmeLines(device);
        QVERIFY(read.failed);
        QCOMPARE(read.lines, (QStringList{"one", "two"}));

        // Braces are needed: with round brackets this would declare a function instead of a
        // device.
        TFailingDevice nothing{QByteArray()};
        const TReadmeRead none = ReadReadmeLines(nothing);
        QVERIFY(none.failed);
        QVERIFY(none.lines.isEmpty());
    }

    // A read that fails with nothing read shows the same message as a missing file, not an empty
    // memo that looks like an empty file.
    void failingReadOfAFile()
    {
        const QString path = FileWhoseReadFails();
        if (path.isEmpty())
            QSKIP("needs a file whose read fails");
        QPlainTextEdit memo;
        LoadReadme(path, memo);
        QCOMPARE(MemoLines(memo), QStringList{kMissing + path});
    }

    // The first loaded line starts a block of its own and is not joined to the "a" already there.
    void appendsAfterWhatTheMemoHolds()
    {
        const QString path = WriteFile(QStringLiteral("append.txt"), "b\nc\n");
        QPlainTextEdit memo;
        memo.setPlainText(QStringLiteral("a"));
        LoadReadme(path, memo);
        QCOMPARE(MemoLines(memo), (QStringList{"a", "b", "c"}));
        // The view stays at the top: the instructions are read from their start.
        QCOMPARE(memo.textCursor().position(), 0);
    }

    void binaryReadmeShowsWhatDecodes()
    {
        QByteArray bytes;
        // The factor is odd, so any 256 successive values of i give each byte value once; NUL, CR,
        // LF and bytes above 127 all occur. The largest product, 65535 * 7919, still fits a 32-bit
        // int.
        for (int i = 0; i < 64 * 1024; ++i)
            bytes.append(char((i * 7919) & 0xff));
        const QString path = WriteFile(QStringLiteral("binary.txt"), bytes);
        QPlainTextEdit memo;
        LoadReadme(path, memo);
        QVERIFY(!memo.document()->isEmpty());
        QVERIFY(!memo.toPlainText().contains(kMissing));
    }

    void largeReadmeIsComplete()
    {
        QByteArray bytes;
        QStringList expected;
        for (int i = 0; i < 100000; ++i) {
            const QByteArray line = "Line " + QByteArray::number(i) + " of the instructions";
            // Even lines end in LF and odd ones in CR LF, so both kinds fall at many different
            // offsets in the file. The last line, 99999, is closed too and must not add an empty
            // block to the 100000 expected.
            bytes += line + (i % 2 ? "\r\n" : "\n");
            expected.append(QString::fromLatin1(line));
        }
        const QString path = WriteFile(QStringLiteral("large.txt"), bytes);
        QPlainTextEdit memo;
        LoadReadme(path, memo);
        QCOMPARE(memo.document()->blockCount(), expected.size());
        QCOMPARE(memo.toPlainText(), expected.join(QLatin1Char('\n')));
    }
};

QTEST_MAIN(TestAppReadme)
#include "tst_app_readme.moc"
