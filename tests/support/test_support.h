#pragma once
// Small helpers shared by the tests.

#include <QString>

// The folder of the test executables, where the simulated libraries lie too.
QString TestBinaryDir();
