#include "app/application.h"

#include <QMessageBox>

#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowUncaughtError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowUncaughtError(QStringLiteral("An unknown error occurred."));
    }
    return false;
}

void TApplication::ShowUncaughtError(const QString& message)
{
    QMessageBox::critical(activeWindow(), applicationDisplayName(), message);
}
