/*
 * Names, lists, prunes and writes the log files of runs. The name alone carries a record's start
 * and attempt: RecordFileName builds it, and RecordFiles reads it back through RecordNamePattern
 * to sort without looking at file times. PruneRecords works on that sorted list, so its deletions
 * start with the oldest. Failures come back as a reason text or a list of names, not as
 * exceptions.
 */
#include "update/record_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace update {

namespace {

const QRegularExpression& RecordNamePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}T\d{2}-\d{2}-\d{2}Z)(?:[-_](\d+))?\.log$)"));
    return pattern;
}

// Orders records by their start, then by their attempt within that second
// (a plain name order puts an earlier version's "...Z-2.log" before "...Z.log").
struct TRecordKey {
    QString stamp;
    int attempt = 1;
    QString name;
    bool operator<(const TRecordKey& other) const
    {
        // The stamp has a fixed width and runs from year to second, so comparing text compares
        // time. Attempts compare as numbers, which puts 2 before 10.
        return stamp != other.stamp ? stamp < other.stamp : attempt < other.attempt;
    }
};

QString Located(const QString& path, const QString& error)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + error;
}

} // namespace

QByteArray LineEnd()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

QByteArray LogFileBytes(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (LineEnd() != "\n")
        bytes.replace('\n', LineEnd());
    return bytes;
}

QString RecordFileName(const QDateTime& start, int attempt)
{
    const QString stamp = start.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ssZ"));
    // '_' sorts after '.', so "...Z_02.log" comes after "...Z.log" by plain name too.
    return attempt <= 1 ? stamp + QStringLiteral(".log")
                        : QStringLiteral("%1_%2.log").arg(stamp).arg(attempt, 2, 10, QLatin1Char('0'));
}

QStringList RecordFiles(const QString& folder)
{
    QList<TRecordKey> keys;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files)) {
        const QRegularExpressionMatch match = RecordNamePattern().match(name);
        // A name without a suffix is attempt 1; "_02" and "-2" both give 2.
        if (match.hasMatch())
            keys.append({match.captured(1), match.hasCaptured(2) ? match.captured(2).toInt() : 1, name});
    }
    std::sort(keys.begin(), keys.end());
    QStringList names;
    for (const TRecordKey& key : keys)
        names << key.name;
    return names;
}

QStringList PruneRecords(const QString& folder, int keep, const QString& spared)
{
    QStringList records = RecordFiles(folder);
    // The spared record takes one of the kept places: with 101 records and keep 100, 100 others
    // remain, keep becomes 99 and one is removed.
    if (records.removeAll(spared) > 0)
        --keep;
    QStringList kept;
    const QDir dir(folder);
    // The bound is signed, so with fewer records than keep it is negative and nothing is removed.
    for (qsizetype i = 0; i < records.size() - keep; ++i) {
        if (!QFile::remove(dir.filePath(records[i])))
            kept << records[i];
    }
    return kept;
}

bool MakeFolder(const QString& folder, QString& reason)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        reason = Located(folder, QStringLiteral("a file is in place of the folder"));
        return false;
    }
    if (!QDir().mkpath(folder)) {
        reason = Located(folder, QStringLiteral("the folder cannot be created"));
        return false;
    }
    return true;
}

bool SaveLogText(const QString& path, const QString& text, QString& reason)
{
    QSaveFile file(path);
    const QByteArray bytes = LogFileBytes(text);
    // The first failing step ends the chain. Without a successful commit, QSaveFile drops its
    // temporary file and path keeps its former content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        reason = Located(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace update
