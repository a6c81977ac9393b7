#pragma once
// The help zentuflash prints, as plain text for a terminal: the program's
// (its commands) and each command's (its usage, what it does, its options).

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <utility>

// How the program calls itself in its help and messages.
inline const QString kProgramName = QStringLiteral("zentuflash");

// The options in two columns, the names and the description; a description's
// further lines (after a line feed) stay in its column.
QString OptionsHelp(const QList<QCommandLineOption>& options);

// The program's help: its usage, the commands with their summaries (name,
// summary) and its own options.
QString ProgramHelp(const QList<std::pair<QString, QString>>& commands, const QList<QCommandLineOption>& options);

// A command's help: its usage (synopsis, after the program's name), what it
// does (about, whole lines) and its options.
QString CommandHelp(const QString& synopsis, const QString& about, const QList<QCommandLineOption>& options);
