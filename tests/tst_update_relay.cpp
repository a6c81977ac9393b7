// PrintfCallback: what is kept, what is shown, on which thread, and that a
// long run of pieces from the worker arrives whole and in order.

#include "app/main_form.h"
#include "update/log_relay.h"
#include "update/program_thread.h"

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <thread>

namespace {

// The pieces the fake programming call prints, and what it returns.
std::vector<QByteArray> g_pieces;

int32_t ZEL_API PrintPieces(const char*, int32_t)
{
    for (const QByteArray& piece : g_pieces)
        PrintfCallback(piece.constData());
    return 0;
}

QStringList LogLines(const QPlainTextEdit& memo)
{
    QStringList lines = memo.toPlainText().split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class TstUpdateRelay : public QObject {
    Q_OBJECT
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TProgramThread> m_worker; // stands for the worker; never started here

    QStringList Log() const { return LogLines(*m_form->Memo1); }

private slots:
    void init()
    {
        TDeviceLibs libs;
        libs.DoProgramZentu = &PrintPieces;
        m_form = std::make_unique<TMainForm>(libs);
        MainForm = m_form.get();
        m_worker = std::make_unique<TZentuThread>(QByteArrayLiteral("zmely"), 1, libs);
        LineOpen = false;
        CurrentProgramThread = nullptr;
    }

    void cleanup()
    {
        CurrentProgramThread = nullptr;
        m_worker.reset();
        m_form.reset();
        g_pieces.clear();
    }

    void nullTextChangesNothing()
    {
        CurrentProgramThread = m_worker.get();
        PrintfCallback("kept");
        PrintfCallback(nullptr);
        QCOMPARE(PendingTextCopy(), QStringLiteral("kept"));
        QCOMPARE(Log(), QStringList{QStringLiteral("kept")});
        QVERIFY(LineOpen);
    }

    // Text printed outside a programming call is kept but never shown.
    void textWithoutWorkerIsOnlyKept()
    {
        CurrentProgramThread = m_worker.get();
        PrintfCallback("open");
        CurrentProgramThread = nullptr;
        PrintfCallback("hidden\n");
        QCOMPARE(PendingTextCopy(), QStringLiteral("hidden\n"));
        QCOMPARE(Log(), QStringList{QStringLiteral("open")});
        QVERIFY(LineOpen);
        CurrentProgramThread = m_worker.get();
        PrintfCallback(" more\n");
        QCOMPARE(Log(), QStringList{QStringLiteral("open more")});
        QVERIFY(!LineOpen);
    }

    // A library may print on a thread of its own while no worker programs.
    void textFromAnotherThreadWithoutWorker()
    {
        std::thread printer([] { PrintfCallback("from elsewhere"); });
        printer.join();
        QCOMPARE(PendingTextCopy(), QStringLiteral("from elsewhere"));
        QCOMPARE(Log(), QStringList());
    }

    void bytesAreConvertedFromTheCodePage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("Block 1/8") << QStringLiteral("Block 1/8");
#ifdef Q_OS_WIN
        // The ANSI code page; the Windows tests run with 1252.
        QTest::newRow("umlaut and euro sign") << QByteArray("Pr\xfc"
                                                            "fung \x80")
                                              << QStringLiteral("Pr\u00fcfung \u20ac");
#else
        QTest::newRow("umlaut") << QByteArray("Pr\xc3\xbc"
                                              "fung")
                                << QStringLiteral("Pr\u00fcfung");
        QTest::newRow("invalid byte") << QByteArray("a\xff"
                                                    "b")
                                      << QStringLiteral("a\ufffdb");
#endif
    }

    void bytesAreConvertedFromTheCodePage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        CurrentProgramThread = m_worker.get();
        PrintfCallback(bytes.constData());
        QCOMPARE(PendingTextCopy(), shown);
        QCOMPARE(Log(), QStringList{shown});
    }

    // The hand-over is served in any event loop, also one that is not
    // ProgramNonblocking's (a modal dialog opened meanwhile).
    void handOverIsServedInAnyEventLoop()
    {
        CurrentProgramThread = m_worker.get();
        QEventLoop loop;
        bool printed = false;
        std::thread printer([&loop, &printed] {
            PrintfCallback("a\n");
            PrintfCallback("b\n");
            printed = true; // read by the GUI thread only after join()
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        printer.join();
        QVERIFY(printed);
        QCOMPARE(Log(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    // 100,000 pieces of random size, cut anywhere (also inside CR LF), give
    // exactly the lines that were printed, in order.
    void manyPiecesArriveWholeAndInOrder()
    {
        QRandomGenerator random(7113);
        QByteArray all;
        QStringList expected;
        for (int line = 0; all.size() < 400000; ++line) {
            const QByteArray text = "line " + QByteArray::number(line) + QByteArray(int(random.bounded(8)), '.');
            const bool crLf = random.bounded(4) == 0;
            all += text + (crLf ? "\r\n" : "\n");
            expected.append(QString::fromLatin1(text)); // the memo leaves the CR out
        }
        all += "tail";
        expected.append(QStringLiteral("tail"));

        // Cut positions may repeat: the piece between two equal cuts is an empty text.
        constexpr int kPieces = 100000;
        QList<qsizetype> cuts;
        for (int i = 0; i < kPieces - 1; ++i)
            cuts.append(1 + random.bounded(int(all.size() - 1)));
        std::sort(cuts.begin(), cuts.end());
        cuts.append(all.size());
        qsizetype start = 0;
        for (const qsizetype cut : cuts) {
            g_pieces.push_back(all.sliced(start, cut - start));
            start = cut;
        }

        CurrentProgramThread = m_worker.get();
        QCOMPARE(m_form->ProgramNonblocking(m_worker.get()), 0);
        CurrentProgramThread = nullptr;
        QCOMPARE(int(g_pieces.size()), kPieces);
        QCOMPARE(Log(), expected);
        QVERIFY(LineOpen);
    }
};

} // namespace

QTEST_MAIN(TstUpdateRelay)
#include "tst_update_relay.moc"
