/*
 * Wraps Qt's event delivery in a catch-all and hands the error text to one replaceable
 * process-wide handler, or to a modal box while none is set.
 */
#include "app/application.h"

#include <QMessageBox>

#include <exception>
#include <utility>

namespace {

// Created on first call, so a handler can be set before the application object exists.
TApplication::UncaughtErrorHandler& Handler()
{
    static TApplication::UncaughtErrorHandler handler;
    return handler;
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowUncaughtError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowUncaughtError(QCoreApplication::translate("TApplication", "An unknown error occurred."));
    }
    // After an exception the event is reported as not handled.
    return false;
}

void TApplication::ShowUncaughtError(const QString& message)
{
    if (Handler()) {
        Handler()(message);
        return;
    }
    QMessageBox::critical(activeWindow(), applicationDisplayName(), message);
}

void TApplication::SetUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    Handler() = std::move(handler);
}
