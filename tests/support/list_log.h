#pragma once
// A log kept as a plain list of lines, for the tests of the joining step and
// of the relay's log sink: the lines, and each line as it was when a line feed
// closed it, which is what a log of whole lines (a terminal) writes, and when.

#include "update/log_relay.h"

#include <QStringList>

class TListLog : public update::TLogSink {
public:
    QStringList lines;
    QStringList ended;
    int LineCount() const override { return int(lines.size()); }
    void ContinueLastLine(const QString& text) override { lines.last() += text; }
    void AppendLine(const QString& line) override { lines.append(line); }
    void LineEnded() override { ended.append(lines.last()); }
};
