// A readme.txt the user may find beside the program: 10 MB of text, or binary
// bytes. The Readme page shows what it holds and the window stays usable.

#include "app/main_form.h"
#include "tests/support/sim_fixture.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// The tests pass a bare file name, which lands in the temporary working directory set by init.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Each test writes readme.txt first, then opens the window with ShowWindow, checks the page and
// ends with VerifyUsable. The window is a member, so it lives until cleanup.
class TstFaultsReadme : public QObject {
    Q_OBJECT
    QString m_savedDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TMainForm> m_form;

    TMainForm& ShowWindow()
    {
        m_form = std::make_unique<TMainForm>(SimFixture::Libs());
        MainForm = m_form.get();
        m_form->show();
        return *m_form;
    }

    // The window still answers: Next moves on to the device list, which is there.
    void VerifyUsable()
    {
        QVERIFY(m_form->NextBtn->isEnabled());
        // Expects the window on its first page: one step leads to index 1, where the single card
        // from init must be listed.
        m_form->NextBtnClick();
        QCOMPARE(m_form->PageControl->currentIndex(), 1);
        QCOMPARE(m_form->ListView->topLevelItemCount(), 1);
    }

private slots:
    void init()
    {
        QVERIFY2(SimFixture::Reset(QStringLiteral("[card]\ndriver = zmely_usb\n")),
                 qPrintable(SimFixture::LastError()));
        m_savedDir = QDir::currentPath();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }

    void cleanup()
    {
        // The window is destroyed before the folder it was opened in is left and deleted.
        m_form.reset();
        MainForm = nullptr;
        QVERIFY(QDir::setCurrent(m_savedDir));
        m_dir.reset();
    }

    void readmeOf10MB_showsEveryLineAndStaysUsable()
    {
        QByteArray text;
        int lines = 0;
        while (text.size() < qsizetype(10) * 1024 * 1024) {
            text += "Line " + QByteArray::number(lines) + " of a long readme with some text to read.\r\n";
            ++lines;
        }
        // With no line end after it, this text is the last block; a closing line end would add an
        // empty block and make the count one higher than lines.
        text += "The last line, without a line end";
        ++lines;
        QVERIFY(WriteFile(QStringLiteral("readme.txt"), text));

        TMainForm& form = ShowWindow();

        const QTextDocument& page = *form.ReadmeMemo->document();
        QCOMPARE(page.blockCount(), lines);
        QCOMPARE(page.firstBlock().text(), QStringLiteral("Line 0 of a long readme with some text to read."));
        // A line from the middle shows that the text was not cut or reordered between its two
        // ends.
        QCOMPARE(page.findBlockByNumber(lines / 2).text(),
                 QStringLiteral("Line %1 of a long readme with some text to read.").arg(lines / 2));
        QCOMPARE(page.lastBlock().text(), QStringLiteral("The last line, without a line end"));
        VerifyUsable();
    }

    // Bytes of every value, NULs and lone CRs included.
    void readmeBinary_showsTextWithoutHanging()
    {
        QByteArray bytes(qsizetype(256) * 1024, '\0');
        // A fixed start value gives the same bytes on each run, so a failure can be repeated.
        quint32 state = 4711;
        for (char& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = char(state >> 24);
        }
        QVERIFY(WriteFile(QStringLiteral("readme.txt"), bytes));

        TMainForm& form = ShowWindow();

        QVERIFY(!form.ReadmeMemo->document()->isEmpty());
        // The bytes include line ends, so the text must split into several blocks; its exact
        // content is left open.
        QVERIFY(form.ReadmeMemo->document()->blockCount() > 1);
        VerifyUsable();
    }
};

QTEST_MAIN(TstFaultsReadme)
#include "tst_faults_readme.moc"
