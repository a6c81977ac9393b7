/*
 * Cuts a byte buffer at its line feeds and decodes each piece separately, with a helper that first
 * drops an unfinished last line.
 */
#include "app/readme_lines.h"

#include <QString>

#include <cstring>

QStringList SplitReadmeLines(QByteArrayView bytes)
{
    QStringList lines;
    const char* const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        const void* found = std::memchr(data + start, '\n', size_t(size - start));
        const qsizetype lineFeed = found ? static_cast<const char*>(found) - data : size;
        qsizetype end = lineFeed;
        if (found && end > start && data[end - 1] == '\r')
            --end;
        lines.append(QString::fromLocal8Bit(bytes.sliced(start, end - start)));
        start = lineFeed + 1;
    }
    return lines;
}

QByteArrayView CompleteLines(QByteArrayView bytes)
{
    const qsizetype lastLineFeed = bytes.lastIndexOf('\n');
    // Without a line feed the index is -1 and the result is empty; "ab\ncd" gives index 2 and
    // keeps 3 bytes.
    return bytes.first(lastLineFeed + 1);
}
