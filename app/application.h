#pragma once
// The application object: shows any error that escapes an event handler in a
// message box and lets the program go on.

#include <QApplication>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the message of an uncaught error; tests replace it to record instead.
    static void ShowUncaughtError(const QString& message);
};
