#pragma once
// The simulated device libraries, loaded through the real loader, for tests:
// replace the simulated world by a scenario (format in sim/README.md) and read
// back every library call that was made.

#include "devlibs/loader.h"

#include <QList>
#include <QString>
#include <QStringList>

// One library call. Arguments as the library saw them: integers in decimal;
// texts decoded from 8-bit (a null text pointer is "null"); an out pointer is
// the value written, "?" when the call wrote none; a busGetChannelData buffer
// is the bytes written as lower-case hex pairs ("0a 00 00 00"), "" when none;
// a print callback is "set" or "null".
struct TSimCall {
    QString function;
    QStringList args;
    int result = 0;
    quint64 thread = 0; // compare with SimFixture::CurrentThreadId()
    QString cwd;        // the working directory at the call, with '/' as Qt writes it
    qint64 timeMs = 0;  // monotonic clock (steady), at the call's start
};

namespace SimFixture {

// The simulator loaded through LoadDeviceLibraries(TestBinaryDir()) once per process.
const TDeviceLibs& Libs();
const TLoadResult& Loaded();
// Replaces the whole world (and clears the trace, callbacks, file names, handles);
// false when the text does not parse, see LastError().
bool Reset(const QString& scenarioText);
// Every call since the last Reset/ClearTrace, in the order the calls ended.
QList<TSimCall> Trace();
// The calls of a trace's text, as a trace file (ZELSIM_TRACE_FILE) holds it.
QList<TSimCall> ParseTrace(const QByteArray& text);
// Only the calls of this function, in order.
QList<TSimCall> Calls(const QString& function);
void ClearTrace();
// From now on the libraries answer from a recording (until the next Reset);
// speed divides the recorded times, 0 does not wait. Clears the trace. False
// when the recording does not read, see LastError().
bool Replay(const QByteArray& recording, double speed = 0);
// Why the last Reset or Replay failed ("line N: ..."); empty after a good one.
QString LastError();
// The id that the trace gives the calling thread.
quint64 CurrentThreadId();

} // namespace SimFixture
