// The history file and the record files without a run: reading the history
// as another program's writes go on, appending after a cut-off line, the
// record names and their order, the state folder's place, and saving a log.

#include "platform/state_folder.h"
#include "tests/support/run_record_file.h"
#include "update/record_files.h"
#include "update/run_history.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Device, versions and record name are the same in every entry, so entries with one serial look
// like lines of one run. An empty rc means that no return code exists, which the JSON output shows
// as null. The restart result stays unset unless a test sets it.
update::THistoryEntry Entry(const QString& serial, const QString& time, update::TDeviceResult result,
                            std::optional<int> rc)
{
    update::THistoryEntry entry;
    entry.time = time;
    entry.serial = serial;
    entry.device = QStringLiteral("Quorin USB/2 Talvex");
    entry.firmwareBefore = QStringLiteral("3.10.200");
    entry.packageVersion = QStringLiteral("3.12.415");
    entry.result = result;
    entry.returnCode = rc;
    entry.record = QStringLiteral("2026-12-16T14-03-22Z.log");
    return entry;
}

// Replaces whatever the file held. The file object closes on return, so the bytes are on disk for
// the code under test, and a short write counts as failure.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Keeps the order of the entries. SerialText prints a number as bare digits and a text with its
// quotes, so an expected "1" also proves that the serial came back as a number.
QStringList Serials(const QList<QJsonObject>& entries)
{
    QStringList serials;
    for (const QJsonObject& entry : entries)
        serials << record_file::SerialText(entry.value(QStringLiteral("serial")));
    return serials;
}

} // namespace

class TstUpdateHistory : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

    // Valid only between init() and cleanup(), while m_dir exists. AppendHistory() takes the
    // folder instead and puts a file of this name into it.
    QString HistoryPath() const { return m_dir->filePath(update::kHistoryFile); }

private slots:
    // Qt Test runs init() and cleanup() around each data row, not just each function, so every row
    // starts in an empty folder and no history carries over.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    // Each row gives the raw bytes of a history file, the serial to filter by and the serials
    // expected back, last line first.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("serial"); // empty: all
        QTest::addColumn<QStringList>("serials");

        // HistoryLine() ends its result with the line feed, so a, b and c can be joined into a
        // file, and cutting bytes off the end of c imitates an unfinished write. a and c share
        // serial 1 but are separate entries, as neither has a restart result.
        const QByteArray a =
            update::HistoryLine(Entry("1", "2026-01-01T00:00:01Z", update::TDeviceResult::Programmed, 0));
        const QByteArray b = update::HistoryLine(Entry("2", "2026-01-01T00:00:02Z", update::TDeviceResult::Failed, 5));
        const QByteArray c =
            update::HistoryLine(Entry("1", "2026-01-01T00:00:03Z", update::TDeviceResult::Stopped, {}));
        QTest::newRow("newest first") << a + b + c << QString() << QStringList{"1", "2", "1"};
        QTest::newRow("by serial") << a + b + c << QStringLiteral("1") << QStringList{"1", "1"};
        QTest::newRow("unknown serial") << a + b + c << QStringLiteral("9") << QStringList();
        // Twenty bytes of c end inside the object, so only a and b count: serials 1 and 2 in the
        // file, returned as 2, 1.
        QTest::newRow("partial last line skipped") << a + b + c.left(20) << QString() << QStringList{"2", "1"};
        // Being written: the whole object is there, its line feed not yet.
        QTest::newRow("last line without its line feed") << a + b + c.chopped(1) << QString() << QStringList{"2", "1"};
        // The broken line now has a line feed and stands in the middle. It is dropped alone:
        // reading goes on behind it and still finds c.
        QTest::newRow("a cut line closed by the next writer")
            << a + b.left(30) + "\n" + c << QString() << QStringList{"1", "1"};
        // An array, a blank line and a bare text are each passed over, and the object after them
        // is still read.
        QTest::newRow("not objects") << "[1,2]\n\n\"text\"\n" + a << QString() << QStringList{"1"};
        // Only a gets the carriage return and b keeps its plain line feed, so one file may mix
        // both line ends.
        QTest::newRow("Windows line ends")
            << QByteArray(a).replace("\n", "\r\n") + b << QString() << QStringList{"2", "1"};
        QTest::newRow("empty") << QByteArray() << QString() << QStringList();
        // Histories written before serials were numbers hold them as texts:
        // read as numbers, and found by the number.
        const QByteArray older = R"({"time":"2025-01-01T00:00:01Z","serial":"1","device":"Quorin USB/2 Talvex",)"
                                 R"("firmware_before":"3.10.200","package_version":"3.12.415","result":"programmed",)"
                                 R"("return_code":0,"record":"2025-01-01T00-00-00Z.log"})"
                                 "\n";
        QTest::newRow("serial as a text, as written before") << older << QString() << QStringList{"1"};
        QTest::newRow("both forms, by serial") << older + b + c << QStringLiteral("1") << QStringList{"1", "1"};
        // The filter compares values, not spelling: "01" finds the text "1" of the older line as
        // well as the number 1 in a.
        QTest::newRow("by serial, written otherwise") << older + a << QStringLiteral("01") << QStringList{"1", "1"};
        // A text that cannot be read as a number keeps its form, hence the quotes in the expected
        // value. It is the first line of the file and so comes last.
        QTest::newRow("a serial that is no number is kept") << QByteArray(R"({"serial":"SN-1"})"
                                                                          "\n") +
                                                                   a
                                                            << QString() << QStringList{"1", "\"SN-1\""};
        // Same serial and record name as a, but a later time and a restart result: the second line
        // a device gets once it has been restarted.
        update::THistoryEntry restarted = Entry("1", "2026-01-01T00:00:04Z", update::TDeviceResult::Programmed, 0);
        restarted.restartResult = -10;
        // Three lines give two entries. The restart result joins a, which keeps its place before
        // b, so the result is 2, 1 and not 1, 2, 1.
        QTest::newRow("a device's restart line goes into its first line")
            << a + b + update::HistoryLine(restarted) << QString() << QStringList{"2", "1"};
        // With no line of serial 1 to join, the restart line is an entry of its own, and the
        // newest one.
        QTest::newRow("a restart line without its first line stays")
            << b + update::HistoryLine(restarted) << QString() << QStringList{"1", "2"};
    }

    void reading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, serial);
        QFETCH(QStringList, serials);
        QVERIFY(WriteBytes(HistoryPath(), file));
        QString reason;
        // An empty serial column becomes nullopt, which means no filter, rather than a search for
        // an empty serial.
        const auto entries =
            update::ReadHistory(HistoryPath(), serial.isEmpty() ? std::nullopt : std::optional(serial), &reason);
        QCOMPARE(Serials(entries), serials);
        // Skipped lines are not a reading error: the reason stays empty even for the rows with cut
        // or foreign lines.
        QVERIFY(reason.isEmpty());
    }

    // A device that was never updated has no history file. That gives an empty list and no reason,
    // unlike a file that exists but cannot be read.
    void missingHistoryIsEmpty()
    {
        QString reason;
        QVERIFY(update::ReadHistory(HistoryPath(), std::nullopt, &reason).isEmpty());
        QVERIFY(reason.isEmpty());
    }

    // The reason is the system's; the caller names the file once.
    void unreadableHistory()
    {
        // A folder in the file's place exists but cannot be opened as a file, whatever rights the
        // user running the test has.
        QVERIFY(QDir(m_dir->path()).mkdir(update::kHistoryFile));
        QString reason;
        QVERIFY(update::ReadHistory(HistoryPath(), std::nullopt, &reason).isEmpty());
        QVERIFY(!reason.isEmpty());
        QVERIFY2(!reason.contains(update::kHistoryFile), qPrintable(reason));
    }

    // A line appended after a program stopped mid-write is whole, and the
    // cut-off one stays skipped.
    void appendingAfterACutLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("serials");
        QTest::newRow("no file") << QByteArray() << QStringList{"7"};
        QTest::newRow("whole lines") << QByteArray("{\"serial\":\"1\"}\n") << QStringList{"7", "1"};
        // Written straight behind the cut line, the new object would become part of it and be lost
        // with it. Serial 7 in the result shows that a line feed went in between.
        QTest::newRow("cut line") << QByteArray("{\"serial\":\"1\"}\n{\"seri") << QStringList{"7", "1"};
        // Reading alone skips a last object that has no line feed. The append completes that line,
        // so serial 2 appears together with 7.
        QTest::newRow("object without line feed") << QByteArray("{\"serial\":\"2\"}") << QStringList{"7", "2"};
    }

    void appendingAfterACutLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, serials);
        // For the empty row no file is made, so AppendHistory() has to create it.
        if (!before.isEmpty())
            QVERIFY(WriteBytes(HistoryPath(), before));
        QString reason;
        QVERIFY2(update::AppendHistory(
                     m_dir->path(), Entry("7", "2026-01-01T00:00:09Z", update::TDeviceResult::Programmed, 0), reason),
                 qPrintable(reason));
        QCOMPARE(Serials(update::ReadHistory(HistoryPath(), std::nullopt)), serials);
    }

    void appendingToAFolderThatIsAFile()
    {
        QVERIFY(WriteBytes(m_dir->filePath("file"), "x"));
        QString reason;
        // The folder argument names a regular file, so nothing can be created below it. Unlike the
        // reason from ReadHistory(), this one names the history file itself.
        QVERIFY(!update::AppendHistory(m_dir->filePath("file"), Entry("7", "t", update::TDeviceResult::Programmed, 0),
                                       reason));
        QVERIFY(reason.contains(update::kHistoryFile));
    }

    void textAndJson()
    {
        QByteArray file;
        update::THistoryEntry notRestarted =
            Entry("210417", "2026-12-16T14:03:40Z", update::TDeviceResult::Programmed, 0);
        file += update::HistoryLine(notRestarted);
        file += update::HistoryLine(Entry("305522", "2026-12-16T14:04:10Z", update::TDeviceResult::Failed, -23));
        file += update::HistoryLine(
            Entry("118830", "2026-12-16T14:04:12Z", update::TDeviceResult::NotProgrammedAfterFailure, {}));
        // After the restarts: the first device could not be restarted.
        notRestarted.time = QStringLiteral("2026-12-16T14:04:20Z");
        // The same entry is written a second time, 40 seconds later and with a restart result. The
        // file then has four lines for three devices.
        notRestarted.restartResult = -10;
        file += update::HistoryLine(notRestarted);
        QVERIFY(WriteBytes(HistoryPath(), file));
        // The file holds the serial as a number, as zentuflash's other output does.
        QVERIFY(QJsonDocument::fromJson(file.left(file.indexOf('\n'))).object().value("serial").isDouble());
        const auto entries = update::ReadHistory(HistoryPath(), std::nullopt);
        // The merged entry stays at the place of its first line, the oldest, so it is listed third
        // although its restart line was written last. An entry without a return code shows none in
        // its text.
        QCOMPARE(update::HistoryText(entries),
                 QStringList({"2026-12-16T14:04:12Z  serial 118830  Quorin USB/2 Talvex  3.10.200 -> 3.12.415  not "
                              "programmed after an earlier failure  [2026-12-16T14-03-22Z.log]",
                              "2026-12-16T14:04:10Z  serial 305522  Quorin USB/2 Talvex  3.10.200 -> 3.12.415  "
                              "failed (return code -23)  [2026-12-16T14-03-22Z.log]",
                              "2026-12-16T14:03:40Z  serial 210417  Quorin USB/2 Talvex  3.10.200 -> 3.12.415  "
                              "programmed; restart failed (result -10)  [2026-12-16T14-03-22Z.log]"}));
        const QJsonDocument json = QJsonDocument::fromJson(update::HistoryJson(entries));
        QVERIFY(json.isArray());
        QCOMPARE(json.array().size(), 3);
        const QJsonObject newest = json.array().at(0).toObject();
        QCOMPARE(record_file::SerialText(newest.value("serial")), QStringLiteral("118830"));
        QCOMPARE(newest.value("result").toString(), QStringLiteral("not-programmed"));
        // isNull() is true only for a key that is present with the value null; a key left out
        // would be undefined and fail here.
        QVERIFY(newest.value("return_code").isNull());
        QCOMPARE(json.array().at(1).toObject().value("return_code").toInt(), -23);
        QCOMPARE(json.array().at(2).toObject().value("restart_result").toInt(), -10);
        // The merged entry takes the restart result from the second line but keeps the time of the
        // first, 14:03:40 and not 14:04:20.
        QCOMPARE(json.array().at(2).toObject().value("time").toString(), QStringLiteral("2026-12-16T14:03:40Z"));
    }

    void recordNames_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("this version's names: by time, then attempt")
            << QStringList{"2026-12-16T14-03-22Z_02.log", "2026-12-16T14-03-22Z_10.log", "2026-12-16T14-03-22Z.log",
                           "2025-12-16T23-59-59Z.log"}
            << QStringList{"2025-12-16T23-59-59Z.log", "2026-12-16T14-03-22Z.log", "2026-12-16T14-03-22Z_02.log",
                           "2026-12-16T14-03-22Z_10.log"};
        // Here plain name order would be wrong: "-10" sorts before "-2", and both sort before the
        // name without a number, as '-' comes before '.'. The attempt has to be compared as a
        // number.
        QTest::newRow("by time, then attempt")
            << QStringList{"2026-12-16T14-03-22Z-2.log", "2026-12-16T14-03-22Z-10.log", "2026-12-16T14-03-22Z.log",
                           "2025-12-16T23-59-59Z.log"}
            << QStringList{"2025-12-16T23-59-59Z.log", "2026-12-16T14-03-22Z.log", "2026-12-16T14-03-22Z-2.log",
                           "2026-12-16T14-03-22Z-10.log"};
        QTest::newRow("other files are not records")
            << QStringList{"history.jsonl", "saved.log", "2026-12-16T14-03-22Z.log.txt", "2026-12-16T14-03-22.log",
                           "2026-12-16T14-03-22Z.log"}
            << QStringList{"2026-12-16T14-03-22Z.log"};
    }

    void recordNames()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, ordered);
        for (const QString& name : files)
            QVERIFY(WriteBytes(m_dir->filePath(name), "x"));
        QCOMPARE(update::RecordFiles(m_dir->path()), ordered);
        // Milliseconds are cut off, not rounded: 22.999 seconds stay 22. Without an attempt
        // argument the name has no suffix.
        QCOMPARE(update::RecordFileName(QDateTime(QDate(2026, 12, 16), QTime(14, 3, 22, 999), Qt::UTC)),
                 QStringLiteral("2026-12-16T14-03-22Z.log"));
        // The name is in UTC: 15:03:22 at an offset of 3600 seconds is 14:03:22Z. Attempt 3 is
        // padded to "_03".
        QCOMPARE(update::RecordFileName(QDateTime(QDate(2026, 12, 16), QTime(15, 3, 22), Qt::OffsetFromUTC, 3600), 3),
                 QStringLiteral("2026-12-16T14-03-22Z_03.log"));
    }

    // Runs within one second: the names this version gives sort by plain name
    // in the order the runs started, as a folder listing shows them.
    void recordNamesSortByName()
    {
        const QDateTime start(QDate(2026, 12, 16), QTime(14, 3, 22), Qt::UTC);
        QStringList names;
        // The padding keeps "_02" before "_10", and '_' sorts after '.', so the name without a
        // suffix comes first. With two digits this holds up to 99 attempts, since "_100" would
        // sort before "_99".
        for (int attempt = 1; attempt <= update::kNameAttempts; ++attempt)
            names << update::RecordFileName(start, attempt);
        names << update::RecordFileName(start.addSecs(1));
        QStringList byName = names;
        std::sort(byName.begin(), byName.end());
        QCOMPARE(byName, names);
        for (const QString& name : names)
            QVERIFY(WriteBytes(m_dir->filePath(name), "x"));
        QCOMPARE(update::RecordFiles(m_dir->path()), names);
    }

    // A null value stands for an unset variable. The expected folder is written with forward
    // slashes on every platform.
    void stateFolder_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("value"); // "<tmp>" for the test's folder
        QTest::addColumn<QString>("folder");
#ifdef Q_OS_WIN
        QTest::newRow("LOCALAPPDATA") << QByteArray("LOCALAPPDATA") << "<tmp>"
                                      << "<tmp>/Quorin/zentuflash/runs";
#else
        QTest::newRow("XDG_STATE_HOME") << QByteArray("XDG_STATE_HOME") << "<tmp>"
                                        << "<tmp>/zentuflash/runs";
        QTest::newRow("unset") << QByteArray("XDG_STATE_HOME") << QString()
                               << QDir::homePath() + "/.local/state/zentuflash/runs";
        // A relative path would depend on the working directory, so the expected folder is the
        // same default as for the unset variable.
        QTest::newRow("relative is ignored")
            << QByteArray("XDG_STATE_HOME") << "state" << QDir::homePath() + "/.local/state/zentuflash/runs";
#endif
    }

    void stateFolder()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, value);
        QFETCH(QString, folder);
        const QByteArray saved = qgetenv(variable.constData());
        const QString tmp = QDir::fromNativeSeparators(m_dir->path());
        // The variable gets the platform's own separators, as a real environment holds them, while
        // the expected folder keeps forward slashes.
        value.replace(QStringLiteral("<tmp>"), QDir::toNativeSeparators(tmp));
        folder.replace(QStringLiteral("<tmp>"), tmp);
        if (value.isNull())
            qunsetenv(variable.constData());
        else
            qputenv(variable.constData(), value.toLocal8Bit());
        const QString found = platform::RunRecordsFolder();
        // Put back before the checks, because a failing QCOMPARE returns from the function at once
        // and the changed variable would reach the tests that follow.
        qputenv(variable.constData(), saved);
        if (folder.startsWith(QLatin1Char('*')))
            QVERIFY2(found.endsWith(folder.mid(1), Qt::CaseInsensitive), qPrintable(found));
        else
            QCOMPARE(found, folder);
    }

    // Saved bytes: UTF-8, the platform's line ends, nothing added or lost.
    void savingALog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("lines") << QStringLiteral("a\nb\n");
        QTest::newRow("no last line end") << QStringLiteral("a\n\nb");
        QTest::newRow("not ASCII") << QString::fromUtf8("caf\xc3\xa9 \xef\xbf\xbd \xe2\x80\xa8 \xe2\x82\xac\n");
        QTest::newRow("empty") << QString();
    }

    void savingALog()
    {
        QFETCH(QString, text);
        // A save that did not truncate the file would leave the tail of this text behind, most
        // plainly in the row with the empty log.
        QVERIFY(WriteBytes(m_dir->filePath("log.txt"), "an older, longer file that the save replaces"));
        QString reason;
        QVERIFY2(update::SaveLogText(m_dir->filePath("log.txt"), text, reason), qPrintable(reason));
        QFile file(m_dir->filePath("log.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray expected = text.toUtf8();
#ifdef Q_OS_WIN
        expected.replace("\n", "\r\n");
#endif
        // The file is opened without the Text flag, so the comparison sees the raw bytes, line
        // ends included.
        QCOMPARE(file.readAll(), expected);
    }

    // SaveLogText() does not create the folder "none": it fails, with a reason that names the
    // file.
    void savingIntoAMissingFolder()
    {
        QString reason;
        QVERIFY(!update::SaveLogText(m_dir->filePath("none/log.txt"), QStringLiteral("x"), reason));
        QVERIFY2(reason.contains(QStringLiteral("log.txt")), qPrintable(reason));
    }
};

QTEST_GUILESS_MAIN(TstUpdateHistory)
#include "tst_update_history.moc"
