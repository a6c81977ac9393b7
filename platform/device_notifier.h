#pragma once
// Tells the window that the set of attached devices may have changed.

#include <QObject>

#include <functional>

class QWidget;

namespace platform {

// Calls onChange on the GUI thread for every device event the system reports.
// On Windows it handles WM_DEVICECHANGE of the given window (result 1).
class TDeviceNotifier : public QObject {
    Q_OBJECT
public:
    TDeviceNotifier(QWidget* window, std::function<void()> onChange);
    ~TDeviceNotifier() override;

    // False when the system's notification source could not be opened.
    bool IsActive() const;

private:
    struct TImpl;
    TImpl* m_impl;
};

} // namespace platform
