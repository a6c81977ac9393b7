#pragma once
// The application object: shows any error that escapes an event handler in a
// message box and lets the program go on.

#include <QApplication>

#include <functional>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the message of an uncaught error.
    static void ShowUncaughtError(const QString& message);

    // Tests record uncaught errors instead of showing them; an empty function
    // shows them again.
    using UncaughtErrorHandler = std::function<void(const QString& message)>;
    static void SetUncaughtErrorHandler(UncaughtErrorHandler handler);
};
