#pragma once
// Small helpers shared by the tests.

#include <QString>

class QProcess;

// The folder of the test executables, where the simulated libraries lie too.
QString TestBinaryDir();

// A file that opens but whose every read fails with an input/output error, for
// root too (permissions do not stop root); empty where the platform has none.
QString FileWhoseReadFails();

// Asks a process to end (so that it can clean up), kills it when it does not.
void StopProcess(QProcess& process);
