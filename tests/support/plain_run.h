#pragma once
// The update run as a front-end without a window meets it: rows of its own
// and a package folder on the simulated libraries, for the windowless tests.

#include "tests/support/sim_fixture.h"
#include "tests/support/update_run_world.h"
#include "update/update_run.h"

#include <QDir>
#include <QTemporaryDir>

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
