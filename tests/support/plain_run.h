#pragma once
// The update run as a front-end without a window meets it: rows of its own
// and a package folder on the simulated libraries, for the windowless tests.

#include "tests/support/sim_fixture.h"
#include "tests/support/update_run_world.h"
#include "update/log_relay.h"
#include "update/program_nonblocking.h"
#include "update/update_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace plain_run {

struct TRow {
    bool checked = true;
    QString card;
    QString tag;
    update::TRunRowData data; // what the run record keeps of the row
};

class TPlainRows : public update::TRunRows {
public:
    QList<TRow> rows;
    int Count() const override { return int(rows.size()); }
    bool IsChecked(int row) const override { return row < rows.size() && rows[row].checked; }
    QString CardNumberText(int row) const override { return rows[row].card; }
    QString TagText(int row) const override { return rows[row].tag; }
    update::TRunRowData RowData(int row) const override { return rows[row].data; }
};

// A view that shows nothing: the results it is told, and the run's error as
// a line of the log, as a front-end without a window shows it. A stop request
// can be made to come during a given programming call.
class TPlainView : public update::TRunView {
public:
    std::function<void()> whileProgramming;
    QStringList results;
    QList<qint64> callMs;   // how long each programming call took, with its wait
    int stopDuringCall = 0; // 1 for the first programming call; 0: no stop request
    update::TStopRequest stop{QStringLiteral("SIGTERM"), QDateTime(QDate(2026, 12, 16), QTime(14, 3, 22), Qt::UTC)};
    void ShowStatus(const QString&) override {}
    void ShowProgress(const update::TProgressBar&) override {}
    int32_t ProgramNonblocking(TProgramThread& worker) override
    {
        if (whileProgramming)
            whileProgramming();
        m_stopRequested = m_stopRequested || ++m_calls == stopDuringCall;
        QElapsedTimer call;
        call.start();
        const int32_t result = update::ProgramNonblocking(&worker);
        callMs << call.elapsed();
        return result;
    }
    void ProcessMessages() override {}
    void RunSucceeded(bool powerCycle) override { results << (powerCycle ? "succeeded, power cycle" : "succeeded"); }
    void RunFailed(bool powerCycle) override
    {
        if (powerCycle)
            results << QStringLiteral("failed, power cycle");
    }
    std::optional<update::TStopRequest> StopRequest() const override
    {
        return m_stopRequested ? std::optional(stop) : std::nullopt;
    }
    void RunStopped(const QString& message) override { update::AppendLogLine(message); }
    void Notice(const QString&) override {}

private:
    int m_calls = 0;
    bool m_stopRequested = false;
};

// "card tag serial": a ticked row with the list's fields made from the card number.
inline TRow MakeRow(const QString& fields)
{
    const QStringList parts = fields.split(QLatin1Char(' '));
    TRow row;
    row.card = parts.value(0);
    row.tag = parts.value(1);
    row.data = {QStringLiteral("Device ") + row.card, parts.value(2), QStringLiteral("1.0.0"), QStringLiteral("7.7.7"),
                QStringLiteral("mzentu")};
    return row;
}

// Replaces the simulated world by scenario and makes a new package folder
// holding packages (run_world::WritePackage) the working directory.
inline bool Start(const QString& scenario, const QStringList& packages, std::unique_ptr<QTemporaryDir>& folder)
{
    if (!SimFixture::Reset(scenario))
        return false;
    folder = std::make_unique<QTemporaryDir>();
    for (const QString& package : packages) {
        if (!run_world::WritePackage(folder->path(), package))
            return false;
    }
    return QDir::setCurrent(folder->path());
}

} // namespace plain_run
