#pragma once
// Reading back what an update run left in the run records' folder: the record
// cut into its parts, and the history's lines. For tests that point the state
// folder at a folder of their own.

#include "update/record_files.h"
#include "update/run_history.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QStringList>

namespace record_file {

// Points the state folder at root for this process and its children.
inline void UseStateRoot(const QString& root)
{
#ifdef Q_OS_WIN
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(root).toLocal8Bit());
#else
    qputenv("XDG_STATE_HOME", QFile::encodeName(root));
#endif
}

struct TRecord {
    QByteArray bytes;
    bool validUtf8 = false;
    QStringList header;           // up to "Log:"
    QStringList log;              // the log's lines
    QStringList results;          // from "Results:" on
    bool lastLogLineOpen = false; // the log's last line has no line end (a cut-short record)
};

// The record as its lines, in the platform's line ends; false when a line end
// of the other kind is found.
inline TRecord Read(const QString& path)
{
    TRecord record;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return record;
    record.bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(record.bytes);
    record.validUtf8 = !decoder.hasError();
    const QString lineEnd = QString::fromLatin1(update::LineEnd());
    record.lastLogLineOpen = !text.endsWith(lineEnd);
    QStringList lines = text.split(lineEnd);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    enum { Header, Log, Results } part = Header;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (part == Header) {
            record.header << line;
            if (line == QLatin1String("Log:"))
                part = Log;
        } else if (part == Log) {
            // The log ends with an empty line before "Results:".
            if (line.isEmpty() && i + 1 < lines.size() && lines[i + 1] == QLatin1String("Results:")) {
                part = Results;
                continue;
            }
            record.log << line;
        } else {
            record.results << line;
        }
    }
    if (part == Results)
        record.lastLogLineOpen = false;
    return record;
}

inline QStringList Records(const QString& folder)
{
    return update::RecordFiles(folder);
}

// The history's objects in file order (oldest first).
inline QList<QJsonObject> History(const QString& folder)
{
    QList<QJsonObject> entries = update::ReadHistory(QDir(folder).filePath(update::kHistoryFile), std::nullopt);
    std::reverse(entries.begin(), entries.end());
    return entries;
}

// A serial as an entry holds it: its digits for a number, a text in quotes,
// so that a comparison also sees which form it had.
inline QString SerialText(const QJsonValue& serial)
{
    return serial.isDouble() ? QString::number(serial.toInteger())
                             : QLatin1Char('"') + serial.toString() + QLatin1Char('"');
}

// "serial device firmware_before package_version result return_code record", for comparing.
inline QString Summary(const QJsonObject& entry)
{
    const QJsonValue code = entry.value(QStringLiteral("return_code"));
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(SerialText(entry.value(QStringLiteral("serial"))), entry.value(QStringLiteral("device")).toString(),
             entry.value(QStringLiteral("firmware_before")).toString(),
             entry.value(QStringLiteral("package_version")).toString(),
             entry.value(QStringLiteral("result")).toString(),
             code.isNull() ? QStringLiteral("null") : QString::number(code.toInt()));
}

// The history's entries as "serial|device|before|package|result|rc".
inline QStringList Summaries(const QString& folder)
{
    QStringList summaries;
    for (const QJsonObject& entry : record_file::History(folder))
        summaries << record_file::Summary(entry);
    return summaries;
}

} // namespace record_file
