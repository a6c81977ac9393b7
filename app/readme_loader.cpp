#include "app/readme_loader.h"

#include <QFile>
#include <QPlainTextEdit>

void LoadReadme(const QString& fileName, QPlainTextEdit& memo)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        memo.appendPlainText(QStringLiteral("No instructions were found - cannot find ") + fileName);
        return;
    }
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        memo.appendPlainText(QString::fromLocal8Bit(line));
    }
}
