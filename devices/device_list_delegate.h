#pragma once
// Draws and handles the cells of the device list: lets the window restyle a
// cell before it is drawn (the blue "View" link), and makes a click on a row's
// check box toggle it exactly once, and a double-click on it not at all.

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

namespace devices {

class TDeviceListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Called with the cell's options as the list would draw them; may change them.
    using TCellStyler = std::function<void(const QModelIndex& index, QStyleOptionViewItem& option)>;

    explicit TDeviceListDelegate(TCellStyler styler, QObject* parent = nullptr);

    // From a left press on a check box until the click is over (EndBoxClick).
    bool BoxClickInProgress() const { return m_boxPressed.isValid(); }
    const QPersistentModelIndex& BoxPressedCell() const { return m_boxPressed; }
    void EndBoxClick()
    {
        m_boxPressed = QPersistentModelIndex();
        m_doubleClick = false;
    }
    // The list has taken the last press as the second click of a double-click
    // (its doubleClicked signal); the delegate hears of that press next.
    void TakeDoubleClick() { m_doubleClick = true; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    TCellStyler m_styler;
    QPersistentModelIndex m_boxPressed; // the cell whose check box the button went down on
    bool m_doubleClick = false;
};

} // namespace devices
