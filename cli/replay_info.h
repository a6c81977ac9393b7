#pragma once
// zentuflash replay-info FILE: what support reads first in a recording made
// with --record (format: devlibs/recording_format.h): where it was made, the
// devices listed, the packages matched, each programming call's result and
// duration, the progress text, and the gaps of more than a second.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The summary of a recording's text; nothing, and the reason, when it does not read.
std::optional<QStringList> ReplayInfoLines(const QByteArray& text, QString& error);

// Reads file and prints its summary on standard output; gives the exit code
// (1 with the reason on standard error when it cannot be read).
int PrintReplayInfo(const QString& file);
