#pragma once
// Mouse and keyboard input on the device list that the list control does not
// handle the way the device list needs: pointer moves for the "View" link,
// clicks, double-clicks and drags that start on a check box, Space on the
// focused row's check box, and the context menu from the keyboard.

#include <QObject>
#include <QPoint>

class QKeyEvent;
class QMouseEvent;
class QTreeWidget;

namespace devices {

class TDeviceListDelegate;

class TDeviceListInput : public QObject {
    Q_OBJECT
public:
    // Watches the list and its viewport for as long as the list lives.
    TDeviceListInput(QTreeWidget* list, TDeviceListDelegate* delegate);

    // Where a menu opened from the keyboard goes: below the focused row's caption,
    // or at the top left of the rows when no row has the focus.
    QPoint KeyboardMenuPos() const;

signals:
    void pointerMoved();                         // over the rows, or leaving them
    void menuRequested(const QPoint& globalPos); // from the keyboard: menu key, Shift+F10

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ListKeyPress(QKeyEvent& event);
    bool BoxClickMove(const QMouseEvent& event);

    QTreeWidget* m_list;
    TDeviceListDelegate* m_delegate;
};

} // namespace devices
