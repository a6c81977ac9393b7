#pragma once
// The wizard on the simulated libraries for the recording and replay tests:
// a run made plainly, through the recorder, or answered from a recording, and
// what two runs are compared by.

#include "tests/support/sim_fixture.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TReplayCase {
    QString scenario;
    QStringList packages; // as run_world::WritePackage takes them
    QList<int> ticked;    // the rows the user ticks before Start Upgrade
    int blinkRow = -1;    // a row whose LEDs are blinked first; -1 for none
    // Copies this folder's files into the package folder (the demo's); for a scenario of the world's own.
    QString copyFolder;
};

struct TWizardOutcome {
    QStringList calls; // ComparableCalls of the whole run
    QStringList log;
    QString status;
    QStringList tones;
    QStringList notices;
    int rows = 0; // rows listed at the start
};

// Starts the wizard on the case, blinks, ticks and programs, and notes what
// came of it. replay: the libraries answer from this recording, at speed
// (0: without waiting); recordFile: the run goes through the recorder into
// that file. False with the reason.
bool RunWizard(const TReplayCase& run, const QByteArray& replay, const QString& recordFile, TWizardOutcome& outcome,
               QString& error, double speed = 0);

// A trace as two runs are compared: the thread as "main" (the one of the first
// call) or "other", the working directory relative to the package folder, and
// a channel data buffer without the zero bytes at its end (a live library
// writes its item, a replay the whole buffer it recorded: the program, which
// hands over zeroed buffers, sees the same).
QStringList ComparableCalls(const QList<TSimCall>& trace, const QString& packageFolder);

// A recording's lines with their times left out, and "" when it does not read.
QStringList RecordingEntries(const QByteArray& recording);

QByteArray ReadFile(const QString& path);
bool WriteFile(const QString& path, const QByteArray& content);
