// The run record and history that every update run leaves, on the simulated
// libraries without a window: what they hold for a run's outcomes, pruning,
// and the faults that must leave the run as it was. A killed run: in
// tst_update_run_record_killed.

#include "platform/beep.h"
#include "platform/state_folder.h"
#include "tests/support/list_log.h"
#include "tests/support/plain_run.h"
#include "tests/support/run_record_file.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/update_run_world.h"
#include "update/log_join.h"
#include "update/program_nonblocking.h"
#include "update/run_record.h"
#include "update/update_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <unistd.h>
#endif

using run_world::Card;

namespace {

using plain_run::MakeRow;
using plain_run::TPlainRows;
using plain_run::TPlainView;
using record_file::Summaries;

const QString kFailurePrefix = QStringLiteral("The run record could not be written: ");

QStringList FailureLines(const QStringList& lines)
{
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(kFailurePrefix))
            found << line;
    return found;
}

} // namespace

class TstUpdateRunRecord : public QObject {
    Q_OBJECT
    QString m_savedDir;
    std::unique_ptr<QTemporaryDir> m_packages;
    std::unique_ptr<QTemporaryDir> m_state;
    QString m_folder; // the records' folder under m_state
    QStringList m_tones;
    TListLog m_log;
    QString m_mounted;

    bool Start(const QString& scenario, const QStringList& packages)
    {
        return plain_run::Start(scenario, packages, m_packages);
    }

    // The log's lines as the memo shows them.
    QStringList ShownLog() const
    {
        QStringList shown;
        for (const QString& line : m_log.lines)
            shown << update::ShownLogText(line);
        return shown;
    }

    QString OnlyRecord() const
    {
        const QStringList records = record_file::Records(m_folder);
        return records.size() == 1 ? QDir(m_folder).filePath(records.first()) : QString();
    }

    // A small file system of its own in place of the state folder's "zentuflash".
    bool Mount(const QString& options, bool readOnly)
    {
#ifdef Q_OS_LINUX
        const QString target = QFileInfo(m_folder).path();
        if (::geteuid() != 0 || !QDir().mkpath(target))
            return false;
        if (::mount("tmpfs", QFile::encodeName(target).constData(), "tmpfs", readOnly ? MS_RDONLY : 0,
                    options.toLatin1().constData()) != 0)
            return false;
        m_mounted = target;
        return true;
#else
        Q_UNUSED(options);
        Q_UNUSED(readOnly);
        return false;
#endif
    }

private slots:
    void initTestCase()
    {
        m_savedDir = QDir::currentPath();
    }

    void init()
    {
        m_state = std::make_unique<QTemporaryDir>();
        record_file::UseStateRoot(m_state->path());
        m_folder = platform::RunRecordsFolder();
        platform::SetBeepRecorder(
            [this](uint32_t hz, uint32_t ms) { m_tones << QStringLiteral("%1/%2").arg(hz).arg(ms); });
        m_log.lines.clear();
        m_log.ended.clear();
        update::SetLogSink(&m_log);
    }

    void cleanup()
    {
        update::SetLogSink(nullptr);
        platform::SetBeepRecorder({});
        QDir::setCurrent(m_savedDir);
#ifdef Q_OS_LINUX
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
#endif
        m_mounted.clear();
        m_packages.reset();
        m_state.reset();
        m_tones.clear();
    }

    void stateFolderIsUnderTheTestsRoot()
    {
        QVERIFY2(m_folder.startsWith(QDir::fromNativeSeparators(m_state->path())), qPrintable(m_folder));
#ifdef Q_OS_WIN
        QVERIFY(m_folder.endsWith(QLatin1String("/Quorin/zentuflash/runs")));
#else
        QVERIFY(m_folder.endsWith(QLatin1String("/zentuflash/runs")));
#endif
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QStringList>("rows"); // "card tag serial"
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<int>("restarted");

        const QString selected1 =
            QStringLiteral("  1. Device 0, serial 100000, firmware 1.0.0, package 7.7.7 in mzentu");
        const QString selected2 =
            QStringLiteral("  2. Device 1, serial 100011, firmware 1.0.0, package 7.7.7 in mzentu");
        const QString selected3 =
            QStringLiteral("  3. Device 2, serial 100022, firmware 1.0.0, package 7.7.7 in mzentu");
        QTest::newRow("two devices programmed")
            << Card("zmely_usb", 0, "11 22") + Card("zmell_usb", 1, "5 6 7") << QStringList{".:11:22", "tarn:5:6:7"}
            << QStringList{"0 zmely 100000", "1 zmell 100011"} << true << QStringList{selected1, selected2}
            << QStringList{"  1. Device 0, serial 100000: programmed from .",
                           "  2. Device 1, serial 100011: programmed from tarn", "Result: Success!",
                           "Power cycle asked for: no"}
            << QStringList{"100000|Device 0|1.0.0|7.7.7|programmed|0", "100011|Device 1|1.0.0|7.7.7|programmed|0"} << 2;
        QTest::newRow("first fails: the later ones are not programmed")
            << Card("zmely_usb", 0, "11 22", "program_result = 5") + Card("zmely_usb", 1, "11 23") +
                   Card("zmell_usb", 2, "5 6 7")
            << QStringList{".:11:22,11:23", "tarn:5:6:7"}
            << QStringList{"0 zmely 100000", "1 zmely 100011", "2 zmell 100022"} << false
            << QStringList{selected1, selected2, selected3}
            << QStringList{"  1. Device 0, serial 100000: failed, return code 5",
                           "  2. Device 1, serial 100011: not programmed after an earlier failure",
                           "  3. Device 2, serial 100022: not programmed after an earlier failure", "Result: Failure!",
                           "Power cycle asked for: no"}
            << QStringList{"100000|Device 0|1.0.0|7.7.7|failed|5", "100011|Device 1|1.0.0|7.7.7|not-programmed|null",
                           "100022|Device 2|1.0.0|7.7.7|not-programmed|null"}
            << 3;
        QTest::newRow("no fitting package")
            << Card("zmely_usb", 0, "11 22") + Card("zmely_usb", 1, "99 99") << QStringList{"mzentu:11:22"}
            << QStringList{"0 zmely 100000", "1 zmely 100011"} << false << QStringList{selected1, selected2}
            << QStringList{"  1. Device 0, serial 100000: programmed from mzentu",
                           "  2. Device 1, serial 100011: no fitting package", "Result: Failure!",
                           "Power cycle asked for: no"}
            << QStringList{"100000|Device 0|1.0.0|7.7.7|programmed|0", "100011|Device 1|1.0.0|7.7.7|no-package|null"}
            << 2;
        QTest::newRow("power cycle from pcie") << Card("zmely_usb", 0, "11 22") << QStringList{"pcie:11:22"}
                                               << QStringList{"0 zmely 100000"} << true << QStringList{selected1}
                                               << QStringList{"  1. Device 0, serial 100000: programmed from pcie",
                                                              "Result: Success!", "Power cycle asked for: yes"}
                                               << QStringList{"100000|Device 0|1.0.0|7.7.7|programmed|0"} << 1;
        const QString stoppedByError = QStringLiteral(
            "Stopped by an error: The card number \"x\" of a device row is not a number; the run stopped there.");
        QTest::newRow("an error stops the run")
            << Card("zmely_usb", 0, "11 22") + Card("zmely_usb", 1, "11 23") << QStringList{".:11:22,11:23"}
            << QStringList{"0 zmely 100000", "x zmely 100011"} << false
            << QStringList{selected1,
                           QStringLiteral("  2. Device x, serial 100011, firmware 1.0.0, package 7.7.7 in mzentu")}
            << QStringList{"  1. Device 0, serial 100000: programmed from .",
                           "  2. Device x, serial 100011: not programmed: an error stopped the run", stoppedByError,
                           "Result: Failure!", "Power cycle asked for: no"}
            << QStringList{"100000|Device 0|1.0.0|7.7.7|programmed|0", "100011|Device x|1.0.0|7.7.7|stopped|null"} << 0;
    }

    // The record holds the header with the selected rows, the log exactly as
    // the memo shows it, and each device's result; the history a line each.
    void outcomes()
    {
        QFETCH(QString, cards);
        QFETCH(QStringList, packages);
        QFETCH(QStringList, rows);
        QFETCH(bool, success);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, results);
        QFETCH(QStringList, history);
        QFETCH(int, restarted);
        QVERIFY2(Start(cards, packages), qPrintable(SimFixture::LastError()));
        TPlainRows plainRows;
        for (const QString& row : rows)
            plainRows.rows << MakeRow(row);
        TPlainView view;

        QCOMPARE(update::RunUpdate(SimFixture::Libs(), plainRows, view), success);

        const QString path = OnlyRecord();
        QVERIFY2(!path.isEmpty(), qPrintable(record_file::Records(m_folder).join(QLatin1Char(','))));
        const record_file::TRecord record = record_file::Read(path);
        QVERIFY(record.validUtf8);
        QVERIFY(record.header.size() > 5);
        QVERIFY(record.header[1].startsWith(QStringLiteral("Program: ")));
        QVERIFY(record.header[2].startsWith(QStringLiteral("Started: ")));
        QCOMPARE(record.header[3], QStringLiteral("Package folder: ") + QDir::toNativeSeparators(m_packages->path()));
        QCOMPARE(record.header.mid(5, selected.size()), selected);
        QCOMPARE(record.log, ShownLog());
        QCOMPARE(record.results.first(), QStringLiteral("Results:"));
        QCOMPARE(record.results.mid(1, results.size()), results);
        QVERIFY(record.results.last().startsWith(QStringLiteral("Ended: ")));
        QCOMPARE(Summaries(m_folder), history);
        for (const QJsonObject& entry : record_file::History(m_folder))
            QCOMPARE(entry.value(QStringLiteral("record")).toString(), QFileInfo(path).fileName());
        QCOMPARE(SimFixture::Calls(QStringLiteral("cleanup_and_reset_zentu")).size() +
                     SimFixture::Calls(QStringLiteral("cleanup_and_reset")).size(),
                 restarted);
        QVERIFY(FailureLines(m_log.lines).isEmpty());
        QVERIFY(update::LogSink() == &m_log); // handed back after the run
    }

    // Bytes that are not UTF-8 reach the record as the log shows them, and the
    // record stays valid UTF-8.
    void latin1FromTheLibrary()
    {
        QVERIFY(Start(Card("zmely_usb", 0, "11 22"), {}));
        QFile ini(QStringLiteral("zentuflash.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[default]\nMajorVersion=7\nMinorVersion=7\nBuildNumber=7\n[sim]\nIdentities=11:22\n"
                  "Image=caf\xe9-\xb5.bin\n");
        ini.close();
        TPlainRows rows;
        rows.rows << MakeRow(QStringLiteral("0 zmely 100000"));
        TPlainView view;
        QCOMPARE(update::RunUpdate(SimFixture::Libs(), rows, view), false);

        const QStringList shown = ShownLog();
        const QString imageLine = shown.filter(QStringLiteral("firmware image")).value(0);
        QVERIFY2(imageLine.contains(QStringLiteral("\"caf")), qPrintable(shown.join(QLatin1Char('\n'))));
        const record_file::TRecord record = record_file::Read(OnlyRecord());
        QVERIFY(record.validUtf8);
        QCOMPARE(record.log, shown);
        QVERIFY(record.log.contains(imageLine));
        QCOMPARE(Summaries(m_folder), QStringList{"100000|Device 0|1.0.0|7.7.7|failed|-22"});
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason"); // a part of the line's reason
        QTest::newRow("a file in place of the folder") << "file as folder"
                                                       << "a file is in place of the folder";
        QTest::newRow("a file in place of its parent") << "file as parent"
                                                       << "the folder cannot be created";
        QTest::newRow("record removed during the run") << "removed"
                                                       << "was removed during the run";
        QTest::newRow("read-only file system") << "read-only tmpfs"
                                               << "the folder cannot be created";
        QTest::newRow("full disk") << "full tmpfs"
                                   << "No space left on device";
    }

    // However the record fails, the run goes as it would have: same result,
    // same tones, and the log has the same lines plus one saying why.
    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        const QString cards = Card("zmely_usb", 0, "11 22", "program_blocks = 200") +
                              Card("zmell_usb", 1, "5 6 7", "program_blocks = 200");
        const QStringList packages = {".:11:22", "tarn:5:6:7"};
        TPlainRows rows;
        rows.rows = {MakeRow(QStringLiteral("0 zmely 100000")), MakeRow(QStringLiteral("1 zmell 100011"))};

        // The same run with a good record, for comparison.
        QVERIFY(Start(cards, packages));
        TPlainView goodView;
        QVERIFY(update::RunUpdate(SimFixture::Libs(), rows, goodView));
        const QStringList goodLog = m_log.lines;
        const QStringList goodTones = m_tones;
        m_log.lines.clear();
        m_tones.clear();
        const QString base = QFileInfo(m_folder).path(); // ".../zentuflash", the folder above "runs"
        QVERIFY(QDir(base).removeRecursively());

        TPlainView view;
        bool removed = false;
        if (fault == QLatin1String("file as folder")) {
            QVERIFY(QDir().mkpath(base));
            QFile file(m_folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (fault == QLatin1String("file as parent")) {
            QFile file(base);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (fault == QLatin1String("removed")) {
            view.whileProgramming = [this, &removed] {
                for (const QString& name : record_file::Records(m_folder))
                    removed = QFile::remove(QDir(m_folder).filePath(name)) || removed;
            };
        } else if (fault == QLatin1String("read-only tmpfs")) {
            if (!Mount(QStringLiteral("size=64k"), true))
                QSKIP("mounting a file system needs root on Linux");
        } else if (fault == QLatin1String("full tmpfs")) {
            if (!Mount(QStringLiteral("size=16k"), false))
                QSKIP("mounting a file system needs root on Linux");
            // Room for the header and a little of the log only.
            QVERIFY(QDir().mkpath(m_folder));
            QFile filler(base + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(1024, 'x');
            while (filler.write(block) == block.size()) {}
            QVERIFY(filler.resize(filler.size() - 4096));
        }
        QVERIFY(SimFixture::Reset(cards));

        QVERIFY(update::RunUpdate(SimFixture::Libs(), rows, view));
        if (fault == QLatin1String("removed") && !removed)
            QSKIP("this system keeps a file that is open from being removed");

        const QStringList failures = FailureLines(m_log.lines);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(reason), qPrintable(failures.first()));
        QVERIFY(failures.first().endsWith(QLatin1Char('.')));
        QStringList withoutFailure = m_log.lines;
        withoutFailure.removeAll(failures.first());
        QCOMPARE(withoutFailure, goodLog);
        QCOMPARE(m_tones, goodTones);
        QCOMPARE(view.results, QStringList{"succeeded"});
        QCOMPARE(QDir::currentPath(), m_packages->path());
    }

    // The newest 100 records stay, whatever else lies in the folder; the
    // history is kept whole.
    void pruning()
    {
        QVERIFY(QDir().mkpath(m_folder));
        const QDir dir(m_folder);
        QStringList old;
        for (int i = 0; i < 104; ++i)
            old << QStringLiteral("2020-01-01T00-%1-%2Z.log")
                       .arg(i / 60, 2, 10, QLatin1Char('0'))
                       .arg(i % 60, 2, 10, QLatin1Char('0'));
        old.insert(1, QStringLiteral("2020-01-01T00-00-00Z-2.log")); // a second run in the same second
        for (const QString& name : old + QStringList{"notes.log", "2020-01-01.log"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFile history(dir.filePath(update::kHistoryFile));
        QVERIFY(history.open(QIODevice::WriteOnly));
        QByteArray earlier;
        for (int i = 0; i < 150; ++i)
            earlier += "{\"serial\":\"" + QByteArray::number(i) + "\"}\n";
        history.write(earlier);
        history.close();

        QVERIFY(Start(Card("zmely_usb", 0, "11 22"), {".:11:22"}));
        TPlainRows rows;
        rows.rows << MakeRow(QStringLiteral("0 zmely 100000"));
        TPlainView view;
        QVERIFY(update::RunUpdate(SimFixture::Libs(), rows, view));

        const QStringList records = record_file::Records(m_folder);
        QCOMPARE(records.size(), update::kKeptRecords);
        QCOMPARE(records.mid(0, 99), old.mid(6)); // the six oldest went, the "-2" one second among them
        QVERIFY(!records.last().startsWith(QStringLiteral("2020")));
        QVERIFY(dir.exists(QStringLiteral("notes.log")));
        QVERIFY(dir.exists(QStringLiteral("2020-01-01.log")));
        QCOMPARE(record_file::History(m_folder).size(), 151);
    }
};

QTEST_GUILESS_MAIN(TstUpdateRunRecord)
#include "tst_update_run_record.moc"
