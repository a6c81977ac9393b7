// The update run without a window, as a second front-end meets it: only the
// QtCore application object, rows of its own and a view that records what the
// user would see, on the simulated libraries. The run reads the rows as it
// reaches them, reports through the view and writes the progress into the
// installed log sink, which gets each line whole as its line feed arrives.

#include "platform/beep.h"
#include "tests/support/list_log.h"
#include "tests/support/plain_run.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/update_run_world.h"
#include "update/log_relay.h"
#include "update/program_nonblocking.h"
#include "update/update_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using run_world::Card;
using run_world::kSuccessTones;

namespace {

using plain_run::TPlainRows;

// Stands in for a front-end: the status, result and count members only grow, so after RunUpdate
// has returned a test can compare the whole sequence of calls. A test needs a fresh view for each
// run, because nothing here is reset.
class TRecordingView : public update::TRunView {
public:
    QStringList statuses;
    QStringList results; // "succeeded", "succeeded, power cycle" or "stopped: <message>"
    int programmed = 0;
    int processed = 0;
    update::TProgressBar lastBar;
    std::function<void()> whileProgramming; // runs as a device is handed to its worker

    void ShowStatus(const QString& text) override { statuses << text; }
    // Only the latest bar is kept; each call overwrites the one before.
    void ShowProgress(const update::TProgressBar& bar) override { lastBar = bar; }
    // Counts the device, runs the hook, then passes the worker on to update::ProgramNonblocking
    // and returns its value. The hook comes before the hand-over, so a row it changes has its new
    // state before this device is programmed and before the run reads later rows.
    int32_t ProgramNonblocking(TProgramThread& worker) override
    {
        ++programmed;
        if (whileProgramming)
            whileProgramming();
        return update::ProgramNonblocking(&worker);
    }
    void ProcessMessages() override { ++processed; }
    void RunSucceeded(bool powerCycle) override
    {
        results << (powerCycle ? QStringLiteral("succeeded, power cycle") : QStringLiteral("succeeded"));
    }
    void RunStopped(const QString& message) override { results << QStringLiteral("stopped: ") + message; }
    void Notice(const QString& /*line*/) override {} // the sleep inhibitor's, which depend on the machine
};

} // namespace

// Each test, and each data row, runs between init() and cleanup(): init() installs the recorder
// and the log sink, the test calls Start() and then RunUpdate, and cleanup() undoes both
// installations. The recorder and the sink point into this object, so they must not stay installed
// after it is gone.
class TstUpdateRunWindowless : public QObject {
    Q_OBJECT
    QString m_savedDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_tones;
    TListLog m_log;

    // Hands over m_dir by reference for plain_run::Start to fill; cleanup() empties it again. On
    // false, the callers report SimFixture::LastError().
    bool Start(const QString& scenario, const QStringList& packages)
    {
        return plain_run::Start(scenario, packages, m_dir);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QCoreApplication::instance() != nullptr);
        m_savedDir = QDir::currentPath();
    }

    // The log is emptied before it is installed as sink, since the same object serves every test
    // and old lines would break the exact comparisons.
    void init()
    {
        platform::SetBeepRecorder(
            [this](uint32_t hz, uint32_t ms) { m_tones << QStringLiteral("%1/%2").arg(hz).arg(ms); });
        m_log.lines.clear();
        m_log.ended.clear();
        update::SetLogSink(&m_log);
    }

    // Qt Test calls this after a failed test too, so a failure does not leak into the next one.
    // The current directory is restored before m_dir is reset, because destroying a QTemporaryDir
    // removes the directory and Windows refuses to remove one that is current.
    void cleanup()
    {
        update::SetLogSink(nullptr);
        platform::SetBeepRecorder({});
        QDir::setCurrent(m_savedDir);
        m_dir.reset();
        m_tones.clear();
    }

    // Column names and types must agree with the QFETCH lines of runOverPlainRows, which looks
    // them up at run time.
    void runOverPlainRows_data()
    {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QStringList>("rows"); // "card tag", "-card tag" unticked
        QTest::addColumn<bool>("tickRow1WhileFirstPrograms");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("tones");
        QTest::addColumn<int>("programmed");
        QTest::addColumn<int>("restarted");

        // The numbers pair cards with packages: "11 22" goes with ".:11:22" and "5 6 7" with
        // "tarn:5:6:7".
        const QString two = Card("zmely_usb", 0, "11 22") + Card("zmell_usb", 1, "5 6 7");
        const QStringList twoPackages = {".:11:22", "tarn:5:6:7"};
        const QStringList programmingBoth = {"Programming...", "Programming device 0...", "Programming device 1...",
                                             "Restarting device 0...", "Restarting device 1..."};
        QTest::newRow("both programmed") << two << twoPackages << QStringList{"0 zmely", "1 zmell"} << false << true
                                         << programmingBoth + QStringList{"Success!"} << QStringList{"succeeded"}
                                         << kSuccessTones << 2 << 2;
        // The package under "pcie" makes the run report success with powerCycle true; the device
        // is still restarted once.
        QTest::newRow("power cycle from pcie")
            << Card("zmely_usb", 0, "11 22") << QStringList{"pcie:11:22"} << QStringList{"0 zmely"} << false << true
            << QStringList{"Programming...", "Programming device 0...", "Restarting device 0...", "Success!"}
            << QStringList{"succeeded, power cycle"} << kSuccessTones << 1 << 1;
        // Result 5 on card 0 ends the programming: the status for device 1 still appears, but only
        // one worker is handed over. Both devices are restarted, and neither RunSucceeded nor
        // RunStopped is called, so results stays empty.
        QTest::newRow("first fails: second not programmed, both restarted")
            << Card("zmely_usb", 0, "11 22", "program_result = 5") + Card("zmell_usb", 1, "5 6 7") << twoPackages
            << QStringList{"0 zmely", "1 zmell"} << false << false << programmingBoth + QStringList{"Failure!"}
            << QStringList() << "262/100 262/400" << 1 << 2;
        // Row 1 starts unticked and is ticked while device 0 is handed over. Two programmed
        // devices prove that the run reads each tick when it reaches the row, not from a copy made
        // at the start.
        QTest::newRow("a tick set during the run counts")
            << two << twoPackages << QStringList{"0 zmely", "-1 zmell"} << true << true
            << programmingBoth + QStringList{"Success!"} << QStringList{"succeeded"} << kSuccessTones << 2 << 2;
        // The bad number is met before any device is handed over, so nothing is programmed or
        // restarted, and the single tone 262/400 sounds without the 262/100 of a failed device.
        QTest::newRow("card number not a number: stopped")
            << two << twoPackages << QStringList{"x zmely", "1 zmell"} << false << false
            << QStringList{"Programming...", "Failure!"}
            << QStringList{"stopped: The card number \"x\" of a device row is not a number; the run stopped there."}
            << "262/400" << 0 << 0;
    }

    void runOverPlainRows()
    {
        QFETCH(QString, cards);
        QFETCH(QStringList, packages);
        QFETCH(QStringList, rows);
        QFETCH(bool, tickRow1WhileFirstPrograms);
        QFETCH(bool, result);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, results);
        QFETCH(QString, tones);
        QFETCH(int, programmed);
        QFETCH(int, restarted);
        QVERIFY2(Start(cards, packages), qPrintable(SimFixture::LastError()));

        TPlainRows plainRows;
        for (const QString& row : rows) {
            const bool unticked = row.startsWith(QLatin1Char('-'));
            // "-1 zmell" becomes unticked, card "1", tag "zmell"; "0 zmely" becomes ticked, card
            // "0", tag "zmely". Every hyphen in the card part is dropped, so a negative card
            // number cannot be written this way.
            plainRows.rows.append({!unticked,
                                   row.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('-')),
                                   row.section(QLatin1Char(' '), 1),
                                   {}});
        }
        TRecordingView view;
        if (tickRow1WhileFirstPrograms)
            view.whileProgramming = [&plainRows] { plainRows.rows[1].checked = true; };

        QCOMPARE(update::RunUpdate(SimFixture::Libs(), plainRows, view), result);
        QCOMPARE(view.statuses, statuses);
        QCOMPARE(view.results, results);
        QCOMPARE(m_tones.join(QLatin1Char(' ')), tones);
        QCOMPARE(view.programmed, programmed);
        QCOMPARE(view.processed, 1);
        // A restart can go through either library call, so the two counts are added: two devices
        // give 2 whichever call each one used.
        QCOMPARE(SimFixture::Calls(QStringLiteral("cleanup_and_reset_zentu")).size() +
                     SimFixture::Calls(QStringLiteral("cleanup_and_reset")).size(),
                 restarted);
        QCOMPARE(QDir::currentPath(), m_dir->path());
        // The run must leave no worker registered, whether it succeeded, failed or stopped early.
        QVERIFY(CurrentProgramThread.load() == nullptr);
    }

    // The device's progress reaches the log as the wizard's memo joins it, and
    // each line is written out whole as soon as its line feed has come.
    void progressLinesAreWrittenWhole()
    {
        QVERIFY2(Start(Card("zmely_usb", 3, "11 22"), {"mzentu:11:22"}), qPrintable(SimFixture::LastError()));
        // Sets up a log whose last line is still open, as earlier output without a line feed would
        // leave it.
        m_log.AppendLine(QStringLiteral("earlier, left open"));
        LineOpen = true;
        TPlainRows rows;
        rows.rows = {{true, QStringLiteral("3"), QStringLiteral("zmely"), {}}};
        TRecordingView view;
        QVERIFY(update::RunUpdate(SimFixture::Libs(), rows, view));

        // The simulator ends its lines with CR LF; the line feed closes the line and is dropped,
        // while the carriage return stays in the text.
        const QStringList progress = {"zentu_flash: programming device 3 (zmely)\r",
                                      "Package zentuflash.ini, firmware 7.7.7, image image.bin\r",
                                      "Erasing flash... done\r",
                                      "Writing block 1/2 ... ok (50%)\r",
                                      "Writing block 2/2 ... ok (100%)\r",
                                      "Verifying ... ok\r",
                                      "Device 3 now runs firmware 7.7.7\r"};
        // The run's first text starts a line of its own below the open one.
        QCOMPARE(m_log.lines, QStringList{"earlier, left open"} + progress);
        // The earlier line is missing here because it was appended directly and never finished by
        // a line feed.
        QCOMPARE(m_log.ended, progress);
        QVERIFY(!LineOpen);
    }
};

// Creates a QCoreApplication only, so any widget made during the run would abort the test.
QTEST_GUILESS_MAIN(TstUpdateRunWindowless)
#include "tst_update_run_windowless.moc"
