#pragma once
// The recorder: wraps the library table so that every call through it, and
// every progress text the flashing libraries print, is written to a file as
// the run goes (format: devlibs/recording_format.h). Support replays such a
// file on the simulated libraries. Off unless a front-end starts it.
//
// What it writes is what the libraries were given and gave back, the package
// file names among it; of the computer only the three libraries' files (the
// home folder written as "~") and the last name of the package folder. The
// working directory of a flashing call is written relative to the package
// folder. Recording changes no argument, result or order of calls.

#include "devlibs/loader.h"

#include <QString>

#include <optional>

// Starts recording into file (created, or emptied) and gives the table to
// use instead of loaded.libs: each entry calls the loaded one and writes the
// call down. The working directory now is the package folder. One recording
// per process: a second start ends the first. Nothing, and the reason in
// error, when the file cannot be written.
std::optional<TDeviceLibs> StartRecording(const QString& file, const TLoadResult& loaded, QString& error);

// Writes the end line and closes the file; later calls through the recorded
// table go on unrecorded. Harmless when nothing is being recorded.
void StopRecording();

// Why the recording stopped early (a write failed), or empty.
QString RecordingError();
