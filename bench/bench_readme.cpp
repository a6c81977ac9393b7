// Loading a large readme into the instructions memo: the loader reads and
// splits the whole file, then fills the memo in one step. For comparison, the
// same lines appended one by one (on a smaller file, it is slow).
// Prints: size, lines, milliseconds, and the peak memory of the process.

#include "app/readme_lines.h"
#include "app/readme_loader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString WriteReadme(const QTemporaryDir& dir, qsizetype bytes)
{
    QString path = dir.filePath(QStringLiteral("readme-%1.txt").arg(bytes));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray text;
    text.reserve(bytes + 100);
    for (int i = 0; text.size() < bytes; ++i)
        text += "Step " + QByteArray::number(i) + ": connect the device, wait for its LED and press Next.\r\n";
    file.write(text);
    return path;
}

QByteArray PeakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "n/a";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed();
    }
    return "n/a";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;

    for (const qsizetype size : {qsizetype(1) << 20, qsizetype(10) << 20}) {
        const QString path = WriteReadme(dir, size);
        QPlainTextEdit memo;
        memo.resize(792, 330);
        memo.show();
        QElapsedTimer timer;
        timer.start();
        LoadReadme(path, memo);
        QApplication::processEvents();
        std::printf("LoadReadme          %6.1f MB  %7d lines  %7lld ms\n", double(size) / (1 << 20),
                    memo.document()->blockCount(), timer.elapsed());
    }

    {
        const qsizetype size = qsizetype(1) << 20;
        const QString path = WriteReadme(dir, size);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QStringList lines = SplitReadmeLines(file.readAll());
        QPlainTextEdit memo;
        memo.resize(792, 330);
        memo.show();
        QElapsedTimer timer;
        timer.start();
        for (const QString& line : lines)
            memo.appendPlainText(line);
        QApplication::processEvents();
        std::printf("line by line        %6.1f MB  %7d lines  %7lld ms\n", double(size) / (1 << 20),
                    memo.document()->blockCount(), timer.elapsed());
    }
    std::printf("peak memory         %s\n", PeakMemory().constData());
    return 0;
}
