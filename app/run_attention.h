#pragma once
// The update run as the desktop shows it outside the window: its progress on
// the taskbar button or launcher entry, and, when a run ends while the user
// works in another program, a call for attention and a notification with the
// result. What the run left there goes when the user is back in the program.

#include <QObject>

#include <functional>
#include <memory>

class QWidget;
namespace platform {
class TTaskbar;
}
namespace update {
struct TProgressBar;
}

class TRunAttention : public QObject {
public:
    // Lives as long as the window, as its child.
    explicit TRunAttention(QWidget& window);
    ~TRunAttention() override;

    void RunBegins();
    // The run's progress bar, as the window shows it.
    void Progress(const update::TProgressBar& bar);
    // The run's result is known. Only the first call after RunBegins counts:
    // the result may be told before a box that waits for the user, and again
    // when the run returns.
    void RunEnds(bool success);

    // Tests record the calls instead; an empty function gives the platform's
    // own again. Called when the first run begins, with the window shown.
    using TTaskbarFactory = std::function<std::unique_ptr<platform::TTaskbar>(QWidget& window)>;
    static void SetTaskbarFactory(TTaskbarFactory factory);

private:
    platform::TTaskbar& Taskbar();
    void UserIsBack();

    enum class TState { Idle, Running, Ended };

    QWidget& m_window;
    std::unique_ptr<platform::TTaskbar> m_taskbar;
    TState m_state = TState::Idle;
    int m_value = -1; // the progress shown; -1 for none
    int m_maximum = 0;
    int m_devices = 0; // the devices the run took on, as its bar counts them
};
