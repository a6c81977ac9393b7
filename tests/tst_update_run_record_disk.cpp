// The run record's folder and disk, on the simulated libraries without a
// window: the faults that must leave the run as it was, pruning (also after
// the clock was set back), and a disk that takes its time, which must hold
// no programming call.

#include "tests/support/record_world.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/update_run_world.h"
#include "update/record_files.h"
#include "update/run_record.h"
#include "update/update_run.h"

#include <QtTest>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <unistd.h>
#endif

using plain_run::MakeRow;
using plain_run::TPlainRows;
using plain_run::TPlainView;
using record_world::FailureLines;
using run_world::Card;

class TstUpdateRunRecordDisk : public record_world::TRecordTest {
    Q_OBJECT
    QString m_mounted;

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
    void init()
    {
        SetUp();
    }

    void cleanup()
    {
#ifdef Q_OS_LINUX
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
#endif
        m_mounted.clear();
        TearDown();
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

    // A clock set back: a hundred records named after a later date are all
    // newer by name than the run's own, which stays all the same; the oldest
    // of the later ones goes instead.
    void pruningAfterTheClockWasSetBack()
    {
        QVERIFY(QDir().mkpath(m_folder));
        const QDir dir(m_folder);
        QStringList later;
        for (int i = 0; i < update::kKeptRecords; ++i)
            later << QStringLiteral("2099-01-01T00-%1-%2Z.log")
                         .arg(i / 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'));
        for (const QString& name : later) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(Start(Card("zmely_usb", 0, "11 22"), {".:11:22"}));
        TPlainRows rows;
        rows.rows << MakeRow(QStringLiteral("0 zmely 100000"));
        TPlainView view;

        QVERIFY(update::RunUpdate(SimFixture::Libs(), rows, view));

        const QList<QJsonObject> history = record_file::History(m_folder);
        QVERIFY(!history.isEmpty());
        const QString named = history.last().value(QStringLiteral("record")).toString();
        QVERIFY2(dir.exists(named), qPrintable(named));
        QVERIFY(record_file::Read(dir.filePath(named)).results.last().startsWith(QStringLiteral("Ended: ")));
        QVERIFY(FailureLines(m_log.lines).isEmpty());
        const QStringList records = record_file::Records(m_folder);
        QCOMPARE(records.size(), update::kKeptRecords);
        QCOMPARE(records.mid(1), later.mid(1)); // the run's own first by name, then all but the oldest of the later
    }

    // A disk that takes its time for every write of the record: the device's
    // programming call, which hands its progress over piece by piece, does
    // not wait for it; the record is whole all the same, in order, before the
    // run ends.
    void slowRecordDisk_holdsNoProgrammingCall()
    {
        constexpr int kProgramMs = 1000;
        constexpr int kWriteMs = 25; // ~400 pieces of progress: ten seconds of writing
        QVERIFY(Start(Card("zmely_usb", 0, "11 22", "program_blocks = 200", kProgramMs), {".:11:22"}));
        TPlainRows rows;
        rows.rows << MakeRow(QStringLiteral("0 zmely 100000"));
        TPlainView view;
        update::SetRecordWriteHook([] { QThread::msleep(kWriteMs); });
        const auto noHook = qScopeGuard([] { update::SetRecordWriteHook({}); });

        QVERIFY(update::RunUpdate(SimFixture::Libs(), rows, view));

        QCOMPARE(view.callMs.size(), 1);
        const qint64 callMs = view.callMs.first();
        qInfo("the programming call took %lld ms with every write of the record taking %d ms", callMs, kWriteMs);
        // The margin is for a busy machine and Wine (2.5 s there); the writes alone take ten seconds.
        QVERIFY2(callMs < kProgramMs + 6000, qPrintable(QString::number(callMs)));
        const record_file::TRecord record = record_file::Read(OnlyRecord());
        QCOMPARE(record.log, ShownLog());
        QVERIFY(record.log.contains(QStringLiteral("Writing block 200/200 ... ok (100%)")));
        QVERIFY(record.results.last().startsWith(QStringLiteral("Ended: ")));
    }
};

QTEST_GUILESS_MAIN(TstUpdateRunRecordDisk)
#include "tst_update_run_record_disk.moc"
