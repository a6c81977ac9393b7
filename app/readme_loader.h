#pragma once
// Reads the instructions file into a memo.

#include <QString>
#include <QStringList>

class QIODevice;
class QPlainTextEdit;

struct TReadmeRead {
    QStringList lines;
    bool failed = false; // a read error stopped it; lines holds those read whole before it
};

// Reads an open device to its end and splits it into lines (SplitReadmeLines).
TReadmeRead ReadReadmeLines(QIODevice& device);

// Appends the lines to the memo in one go, each as a line of its own, and
// leaves the view where it was. The text is the program's: it cannot be undone.
void AppendMemoLines(QPlainTextEdit& memo, const QStringList& lines);

// Appends every line of the file to the memo; on an input/output error appends
// "No instructions were found - cannot find <fileName>" after the lines read.
void LoadReadme(const QString& fileName, QPlainTextEdit& memo);
