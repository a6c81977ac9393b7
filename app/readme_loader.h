#pragma once
// Reads the instructions file into a memo, line by line.

#include <QString>

class QPlainTextEdit;

// Appends every line of the file (8-bit local encoding) to the memo; on an
// input/output error appends "No instructions were found - cannot find <fileName>".
void LoadReadme(const QString& fileName, QPlainTextEdit& memo);
