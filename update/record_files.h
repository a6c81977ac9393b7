#pragma once
// The files of the run records: their names, their line ends, the pruning of
// old ones, and saving a log's text where the user chooses.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace update {

// How many run records a folder keeps; the history is kept whole.
constexpr int kKeptRecords = 100;

// The line end of text files on this platform: CR LF on Windows, LF elsewhere.
QByteArray LineEnd();

// Text as a log file holds it: UTF-8, each line feed as the platform's line end.
QByteArray LogFileBytes(const QString& text);

// "2026-12-16T14-03-22Z.log" for that moment (UTC, to the second); attempt 2
// and on give "2026-12-16T14-03-22Z_02.log", for runs within one second: the
// names sort in the order the runs started, also by plain name.
QString RecordFileName(const QDateTime& start, int attempt = 1);
// How many runs in one second get a name of their own.
constexpr int kNameAttempts = 99;

// The run records in folder (names of the form above, and "...Z-2.log" as
// earlier versions named them; other files are not records), oldest first.
QStringList RecordFiles(const QString& folder);

// Removes the oldest records until keep are left, never the record named
// spared (the run's own, which a clock set back would name as the oldest).
// Gives the names that could not be removed.
QStringList PruneRecords(const QString& folder, int keep = kKeptRecords, const QString& spared = QString());

// Makes the folder with its parents; false with a reason.
bool MakeFolder(const QString& folder, QString& reason);

// Writes text to path as LogFileBytes, replacing the file only once the whole
// text is written; false with a reason.
bool SaveLogText(const QString& path, const QString& text, QString& reason);

} // namespace update
