// A program killed while the simulator holds a device's programming call:
// its run record keeps what the log had shown up to then and has no end, and
// the history has the lines of the devices finished before.

#include "platform/state_folder.h"
#include "tests/support/list_log.h"
#include "tests/support/plain_run.h"
#include "tests/support/run_record_file.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/update_run_world.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using plain_run::MakeRow;
using plain_run::TPlainRows;
using plain_run::TPlainView;
using record_file::Summaries;
using run_world::Card;

namespace {

// The child for the kill test: a run whose second device is held in its
// programming call until the parent kills the process.
int RunHeldChild()
{
    const QString scenario =
        Card("zmely_usb", 0, "11 22") + Card("zmely_usb", 1, "11 23", QString(), 600'000) + QStringLiteral("\n");
    if (!SimFixture::Reset(scenario) || !QDir::setCurrent(qEnvironmentVariable("ZF_RECORD_CHILD"))) {
        qWarning("cannot start the held run: %s", qPrintable(SimFixture::LastError()));
        return 2;
    }
    TListLog log;
    update::SetLogSink(&log);
    TPlainRows rows;
    rows.rows = {MakeRow(QStringLiteral("0 zmely 100000")), MakeRow(QStringLiteral("1 zmely 100011"))};
    TPlainView view;
    update::RunUpdate(SimFixture::Libs(), rows, view);
    return 3; // not reached: the parent kills the run
}

} // namespace

class TstUpdateRunRecordKilled : public QObject {
    Q_OBJECT
    QString m_savedDir;
    std::unique_ptr<QTemporaryDir> m_packages;
    std::unique_ptr<QTemporaryDir> m_state;
    QString m_folder;

    QString OnlyRecord() const
    {
        const QStringList records = record_file::Records(m_folder);
        return records.size() == 1 ? QDir(m_folder).filePath(records.first()) : QString();
    }

    bool Start(const QString& scenario, const QStringList& packages)
    {
        return plain_run::Start(scenario, packages, m_packages);
    }

private slots:
    void initTestCase()
    {
        m_savedDir = QDir::currentPath();
        m_state = std::make_unique<QTemporaryDir>();
        record_file::UseStateRoot(m_state->path());
        m_folder = platform::RunRecordsFolder();
    }

    void cleanupTestCase() { QDir::setCurrent(m_savedDir); }

    // A program killed while a device is programmed leaves what the log had
    // shown up to then, and no end: the record says it was cut short.
    void killedDuringProgramming()
    {
        QVERIFY(Start(QString(), {".:11:22,11:23"}));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZF_RECORD_CHILD"), m_packages->path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QString path;
        // Held: the second device's programming has begun to erase.
        const auto held = [&path, this] {
            path = OnlyRecord();
            const QStringList log = path.isEmpty() ? QStringList() : record_file::Read(path).log;
            return log.contains(QStringLiteral("zentu_flash: programming device 1 (zmely)")) &&
                   log.last().startsWith(QStringLiteral("Erasing flash"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(held(), 60000);
        child.kill();
        QVERIFY(child.waitForFinished());

        const record_file::TRecord record = record_file::Read(path);
        QVERIFY(record.header.join(QLatin1Char('\n')).contains(QStringLiteral("was cut short")));
        QVERIFY(record.log.contains(QStringLiteral("Device 0 now runs firmware 7.7.7")));
        QVERIFY2(record.log.last().startsWith(QStringLiteral("Erasing flash")), qPrintable(record.log.last()));
        QVERIFY(record.lastLogLineOpen);
        QVERIFY(record.results.isEmpty());
        QVERIFY(!record.bytes.contains("\nEnded: "));
        QCOMPARE(Summaries(m_folder), QStringList{"100000|Device 0|1.0.0|7.7.7|programmed|0"});
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (qEnvironmentVariableIsSet("ZF_RECORD_CHILD"))
        return RunHeldChild();
    TstUpdateRunRecordKilled test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_update_run_record_killed.moc"
