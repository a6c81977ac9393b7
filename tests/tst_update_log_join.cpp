// Joining printed pieces into log lines, on a plain list of lines and on the
// real memo: the worked example, the line feed edge cases, and any split of a
// text into pieces giving the same log as the whole text.

#include "app/memo_log.h"
#include "tests/support/list_log.h"
#include "update/log_join.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include <memory>

using update::AppendLogText;
using update::TLogLines;

namespace {

// The memo stores each line followed by a line break.
QStringList MemoLines(const QPlainTextEdit& memo)
{
    // Splitting at line feeds gives one piece more than there are line breaks, even for an empty
    // text, so last() below is valid. A log of "a" and an empty line is "a\n\n" here and splits
    // into "a", "", "".
    QStringList lines = memo.toPlainText().split(QLatin1Char('\n'));
    // Only the one piece after the final break goes, so an empty last log line survives; an empty
    // memo gives an empty list.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Either log behind one interface, so every case runs on both.
struct TLogUnderTest {
    TListLog list;
    // Declared before memoLog, so it is destroyed after it: the log works on this widget and must
    // not outlive it.
    std::unique_ptr<QPlainTextEdit> memo;
    std::unique_ptr<TMemoLog> memoLog;

    explicit TLogUnderTest(bool onMemo)
    {
        if (onMemo) {
            memo = std::make_unique<QPlainTextEdit>();
            memoLog = std::make_unique<TMemoLog>(*memo);
        }
    }
    // A null memoLog selects the plain list. The cast gives both branches the common base type,
    // without which the conditional expression would not compile.
    TLogLines& Log() { return memoLog ? static_cast<TLogLines&>(*memoLog) : list; }
    QStringList Lines() const { return memo ? MemoLines(*memo) : list.lines; }
    // The memo leaves carriage returns out of what it shows.
    QStringList Shown(QStringList lines) const
    {
        // Applied to the expected lines, not to the log, so one table serves both targets: "z1\r"
        // is expected as it stands on the list and as "z1" on the memo. The number of lines does
        // not change.
        if (memo)
            lines.replaceInStrings(QStringLiteral("\r"), QString());
        return lines;
    }
    // Appends to whatever the log holds, so call it on a fresh one. It says nothing about whether
    // the last line is open; the caller passes that separately.
    void SetLines(const QStringList& lines)
    {
        for (const QString& line : lines)
            Log().AppendLine(line);
    }
};

// A character by character model of the joining rules, to compare against;
// ended gets each line that a line feed closes.
bool ReferenceAppend(QStringList& lines, bool lineOpen, const QString& text, QStringList& ended)
{
    QString segment;
    const auto endSegment = [&] {
        // An open line can be missing, when the log was emptied in between; the segment then
        // starts a new line instead of joining one.
        if (lineOpen && !lines.isEmpty())
            lines.last() += segment;
        else
            lines.append(segment);
    };
    for (const QChar c : text) {
        if (c != QLatin1Char('\n')) {
            segment += c;
            continue;
        }
        endSegment();
        // Taken after the join, so it is the complete line and not just the last segment: with
        // "old" open, "ab\n" records "oldab".
        ended.append(lines.last());
        lineOpen = false;
        segment.clear();
    }
    // Nothing follows the last line feed. After a line feed lineOpen is already false; for an
    // empty text it is still the state passed in, which has to come back unchanged.
    if (segment.isEmpty())
        return lineOpen;
    endSegment();
    return true;
}

// The text of one call, with the whole log and the open state expected after this step and all
// steps before it.
struct TExampleStep {
    const char* text = nullptr;
    QStringList lines;
    bool lineOpen = false;
};

// The log once "1\r\n" has closed the "z" line. It must stay above the table, which copies it
// during static initialization in order of definition.
const QStringList kBefore = {"abcdef", "", "xy", "", "z1\r"};
const TExampleStep kWorkedExample[] = {
    {"abc", {"abc"}, true},
    {"def\n", {"abcdef"}, false},
    {"\nx", {"abcdef", "", "x"}, true},
    {"y\n\nz", {"abcdef", "", "xy", "", "z"}, true},
    {"", {"abcdef", "", "xy", "", "z"}, true},
    {"1\r\n", kBefore, false},
    {"p\nq\n", kBefore + QStringList{"p", "q"}, false},
    {"r", kBefore + QStringList{"p", "q", "r"}, true},
};

// Registers each case twice, so that the row name tells which log failed. The callback runs before
// this returns, so callers may capture loop variables by reference.
void AddTargets(const char* name, const std::function<void(const QByteArray&, bool)>& addRow)
{
    addRow(QByteArray(name) + " list", false);
    addRow(QByteArray(name) + " memo", true);
}

class TstUpdateLogJoin : public QObject {
    Q_OBJECT
private slots:
    void workedExample_data()
    {
        QTest::addColumn<bool>("onMemo");
        QTest::addColumn<int>("steps");
        // One row per prefix of the example, each replayed from an empty log, so the first failing
        // row points at the step that breaks.
        for (int steps = 1; steps <= int(std::size(kWorkedExample)); ++steps) {
            // Percent encoding keeps line feeds out of the row name: "def\n" becomes "def%0A".
            const QByteArray name = "after " + QByteArray(kWorkedExample[steps - 1].text).toPercentEncoding();
            AddTargets(name, [steps](const QByteArray& row, bool onMemo) {
                QTest::newRow(row.constData()) << onMemo << steps;
            });
        }
    }

    void workedExample()
    {
        QFETCH(bool, onMemo);
        QFETCH(int, steps);
        TLogUnderTest log(onMemo);
        // The log does not keep the open state; the caller carries it from one call to the next.
        // In step four "x" is open, so "y\n\nz" completes "xy", adds an empty line and leaves "z"
        // open.
        bool lineOpen = false;
        for (int i = 0; i < steps; ++i)
            lineOpen = AppendLogText(log.Log(), lineOpen, QString::fromLatin1(kWorkedExample[i].text));
        QCOMPARE(log.Lines(), log.Shown(kWorkedExample[steps - 1].lines));
        QCOMPARE(lineOpen, kWorkedExample[steps - 1].lineOpen);
    }

    void edgeCases_data()
    {
        QTest::addColumn<bool>("onMemo");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<bool>("openBefore");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("openAfter");
        // The open state is a column of its own because the lines cannot tell it: {"a"} with "\n"
        // stays {"a"} if the line was open, and becomes {"a", ""} if it was closed.
        const struct {
            const char* name = nullptr;
            QStringList before;
            bool openBefore = false;
            const char* text = nullptr;
            QStringList after;
            bool openAfter = false;
        } cases[] = {
            {"LF, line closed: empty line", {"a"}, false, "\n", {"a", ""}, false},
            {"LF, line open: only closes", {"a"}, true, "\n", {"a"}, false},
            {"LF on an empty log", {}, false, "\n", {""}, false},
            {"two LFs, line open", {"a"}, true, "\n\n", {"a", ""}, false},
            {"CR LF keeps the CR", {}, false, "x\r\n", {"x\r"}, false},
            {"lone CR is a character", {"a"}, true, "\rb", {"a\rb"}, true},
            {"no LF joins without separator", {"ab"}, true, "cd", {"abcd"}, true},
            {"no LF on a closed line", {"ab"}, false, "cd", {"ab", "cd"}, true},
            {"empty text keeps an open line", {"a"}, true, "", {"a"}, true},
            {"empty text keeps a closed line", {"a"}, false, "", {"a"}, false},
            {"open line deleted by the user", {}, true, "x", {"x"}, true},
            {"open line deleted, then LF", {}, true, "x\ny", {"x", "y"}, true},
            {"open line deleted, bare LF", {}, true, "\n", {""}, false},
            {"open empty line continues", {"a", ""}, true, "b\n", {"a", "b"}, false},
        };
        for (const auto& c : cases) {
            AddTargets(c.name, [&c](const QByteArray& row, bool onMemo) {
                QTest::newRow(row.constData())
                    << onMemo << c.before << c.openBefore << QString::fromLatin1(c.text) << c.after << c.openAfter;
            });
        }
    }

    void edgeCases()
    {
        QFETCH(bool, onMemo);
        QFETCH(QStringList, before);
        QFETCH(bool, openBefore);
        QFETCH(QString, text);
        QFETCH(QStringList, after);
        QFETCH(bool, openAfter);
        TLogUnderTest log(onMemo);
        // The lines go in directly, not through AppendLogText, so a row can combine an empty log
        // with openBefore set, as after the user deleted the open line.
        log.SetLines(before);
        QCOMPARE(AppendLogText(log.Log(), openBefore, text), openAfter);
        QCOMPARE(log.Lines(), log.Shown(after));
    }

    // Whatever pieces a library prints a text in, the log ends up the same, and
    // a log of whole lines gets each line once, complete, when its line feed comes.
    void anySplitGivesTheSameLog_data()
    {
        QTest::addColumn<bool>("onMemo");
        QTest::newRow("list") << false;
        QTest::newRow("memo") << true;
    }

    void anySplitGivesTheSameLog()
    {
        QFETCH(bool, onMemo);
        // The fixed seed produces the same texts and cuts in each run, so a failure can be
        // repeated.
        QRandomGenerator random(20240611);
        // The line feed is listed twice among six characters, so about one character in three ends
        // a line and empty lines and CR LF pairs come up often.
        const QString alphabet = QStringLiteral("ab\n\r\n\xe9");
        for (int round = 0; round < 300; ++round) {
            QString text;
            // From 0 to 39 characters. With 0 the loop over the pieces does not run, and both the
            // log and the open state must stay as they were.
            const int length = int(random.bounded(40));
            for (int i = 0; i < length; ++i)
                text += alphabet[int(random.bounded(alphabet.size()))];
            QStringList expected = {QStringLiteral("old")};
            const bool openBefore = random.bounded(2) == 1;
            QStringList expectedEnded;
            const bool expectedOpen = ReferenceAppend(expected, openBefore, text, expectedEnded);

            TLogUnderTest log(onMemo);
            log.SetLines({QStringLiteral("old")});
            bool lineOpen = openBefore;
            qsizetype start = 0;
            while (start < text.size()) {
                // At least one character and at most the rest: with 5 left, bounded(5) gives 0 to
                // 4 and the piece has 1 to 5. The loop therefore ends exactly at the end of the
                // text.
                const qsizetype piece = 1 + random.bounded(int(text.size() - start));
                lineOpen = AppendLogText(log.Log(), lineOpen, text.sliced(start, piece));
                start += piece;
            }
            QCOMPARE(log.Lines(), log.Shown(expected));
            QCOMPARE(lineOpen, expectedOpen);
            // On the memo the list member stays unused, so there is nothing to compare its closed
            // lines with.
            if (!onMemo)
                QCOMPARE(log.list.ended, expectedEnded);
        }
    }

    // Characters that a text document takes for paragraph breaks do not split the line.
    void memoKeepsBreakingCharactersInTheLine()
    {
        QPlainTextEdit memo;
        TMemoLog log(memo);
        log.AppendLine(QStringLiteral("a\rb\u2029c\ufdd0"));
        log.ContinueLastLine(QStringLiteral("\r"));
        QCOMPARE(log.LineCount(), 1);
        // The break after the log line opens an empty second block; a block more would mean that a
        // character had split the line.
        QCOMPARE(memo.document()->blockCount(), 2);
        // Read from the block, because toPlainText() turns U+2028 into a line feed and would hide
        // the difference. Both carriage returns are gone, U+2029 has become U+2028, and U+FDD0 the
        // replacement character.
        QCOMPARE(memo.document()->firstBlock().text(), QStringLiteral("ab\u2028c\ufffd"));
    }

    // Lines the user typed below the log still count as lines.
    void memoWithUserText()
    {
        QPlainTextEdit memo;
        // No line break follows "typed", unlike a line the log wrote. It must count all the same,
        // and AppendLine has to end it before adding "next".
        memo.setPlainText(QStringLiteral("a\ntyped"));
        TMemoLog log(memo);
        QCOMPARE(log.LineCount(), 2);
        log.ContinueLastLine(QStringLiteral("!"));
        log.AppendLine(QStringLiteral("next"));
        QCOMPARE(memo.toPlainText(), QStringLiteral("a\ntyped!\nnext\n"));
    }

    // Ctrl+Z and Undo in the memo's menu take back what the user typed, never
    // the program's text.
    void memoUndoesOnlyWhatTheUserTyped()
    {
        QPlainTextEdit memo;
        memo.show();
        memo.setFocus();
        TMemoLog log(memo);
        log.AppendLine(QStringLiteral("first"));
        const auto undoInMenu = [&memo] {
            // A new menu for each question, since the action's enabled state is set when the menu
            // is created. The caller owns the menu.
            const std::unique_ptr<QMenu> menu(memo.createStandardContextMenu());
            const auto* undo = menu->findChild<QAction*>(QStringLiteral("edit-undo"));
            return undo != nullptr && undo->isEnabled();
        };
        QVERIFY(!undoInMenu());
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo.toPlainText(), QStringLiteral("first\n"));

        memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&memo, QStringLiteral("typed"));
        // This also proves that the lookup by object name finds the action; otherwise the negative
        // checks would pass on a missing one.
        QVERIFY(undoInMenu());
        log.AppendLine(QStringLiteral("second"));
        log.ContinueLastLine(QStringLiteral("!"));
        // Once the program writes, earlier typing can no longer be undone either: "typed" stays
        // after the Ctrl+Z below.
        QVERIFY(!undoInMenu());
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo.toPlainText(), QStringLiteral("first\ntyped\nsecond!\n"));

        QTest::keyClicks(&memo, QStringLiteral(" more"));
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo.toPlainText(), QStringLiteral("first\ntyped\nsecond!\n"));
        // The first Ctrl+Z took back " more"; this one finds nothing left and must not reach into
        // the program's text.
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo.toPlainText(), QStringLiteral("first\ntyped\nsecond!\n"));
    }

    void memoKeepsItsEndInView()
    {
        QPlainTextEdit memo;
        memo.resize(300, 120);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        TMemoLog log(memo);
        bool lineOpen = false;
        for (int i = 0; i < 200; ++i) {
            lineOpen = AppendLogText(log, lineOpen, QStringLiteral("line %1\n").arg(i));
            log.ShowEnd();
            // Trivially true while the lines still fit and both values are 0; the check after the
            // loop makes sure that the memo did have to scroll.
            QCOMPARE(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());
        }
        QVERIFY(memo.verticalScrollBar()->maximum() > 0);
        // A line without its line feed must come into view too.
        lineOpen = AppendLogText(log, lineOpen, QStringLiteral("open"));
        log.ShowEnd();
        QCOMPARE(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());
    }

    // Text that pours in is shown at once when it starts, then once per frame,
    // and the memo ends up showing its end and repainting again.
    void memoKeepsItsEndInViewWhileTextPours()
    {
        QPlainTextEdit memo;
        memo.resize(300, 120);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        TMemoLog log(memo);
        const QScrollBar* scrollBar = memo.verticalScrollBar();
        bool lineOpen = false;
        // Enough lines to need scrolling before the first request, so that the jump to the end can
        // be seen.
        for (int i = 0; i < 50; ++i)
            lineOpen = AppendLogText(log, lineOpen, QStringLiteral("before %1\n").arg(i));
        log.ShowEndSoon();
        QCOMPARE(scrollBar->value(), scrollBar->maximum());
        for (int i = 0; i < 300; ++i) {
            lineOpen = AppendLogText(log, lineOpen, QStringLiteral("line %1\n").arg(i));
            log.ShowEndSoon();
        }
        // The loop above does not return to the event loop, so the later requests are still
        // waiting and the view lags behind the text.
        QVERIFY(scrollBar->value() < scrollBar->maximum());
        // Runs the event loop until both hold. The scroll position alone would not show that
        // painting is on again.
        QTRY_VERIFY(memo.updatesEnabled() && scrollBar->value() == scrollBar->maximum());
        QTest::qWait(100); // the frames run out
        lineOpen = AppendLogText(log, lineOpen, QStringLiteral("after a pause\n"));
        log.ShowEndSoon();
        QVERIFY(memo.updatesEnabled());
        // Checked without running the event loop: after the pause the text counts as a new start
        // and is shown within the call.
        QCOMPARE(scrollBar->value(), scrollBar->maximum());
    }
};

} // namespace

// With Qt Widgets in use this creates a QApplication, which the memo widgets need.
QTEST_MAIN(TstUpdateLogJoin)
#include "tst_update_log_join.moc"
