#pragma once
// Turning the bytes of the instructions file into lines. Pure, so tests and the
// fuzzer can feed it anything.

#include <QByteArrayView>
#include <QStringList>

// CR LF and LF alone end a line; a lone CR is text. A last line without a line
// end still counts, a line end at the very end adds no empty line, and no bytes
// give no lines. Each line is decoded from the local 8-bit encoding on its own.
QStringList SplitReadmeLines(QByteArrayView bytes);

// The bytes up to and including the last LF: the lines that were read whole.
QByteArrayView CompleteLines(QByteArrayView bytes);
