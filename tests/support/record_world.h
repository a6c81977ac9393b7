#pragma once
// A fixture for the run record's tests without a window: a state folder of
// its own for each test, the log and the tones recorded, and a package
// folder on the simulated libraries as the working directory.

#include "platform/beep.h"
#include "platform/state_folder.h"
#include "tests/support/list_log.h"
#include "tests/support/plain_run.h"
#include "tests/support/run_record_file.h"
#include "update/log_join.h"
#include "update/log_relay.h"

#include <QDir>
#include <QObject>
#include <QTemporaryDir>

#include <memory>

namespace record_world {

inline const QString kFailurePrefix = QStringLiteral("The run record could not be written: ");

// The lines of the log that say the record could not be written.
inline QStringList FailureLines(const QStringList& lines)
{
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(kFailurePrefix))
            found << line;
    return found;
}

// The base of a test class: SetUp() from init(), TearDown() from cleanup().
class TRecordTest : public QObject {
protected:
    QString m_savedDir = QDir::currentPath();
    std::unique_ptr<QTemporaryDir> m_packages;
    std::unique_ptr<QTemporaryDir> m_state;
    QString m_folder; // the records' folder under m_state
    QStringList m_tones;
    TListLog m_log;

    void SetUp()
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

    void TearDown()
    {
        update::SetLogSink(nullptr);
        platform::SetBeepRecorder({});
        QDir::setCurrent(m_savedDir);
        m_packages.reset();
        m_state.reset();
        m_tones.clear();
    }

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
};

} // namespace record_world
