#pragma once
// Draws and handles the cells of the device list: lets the window restyle a
// cell before it is drawn (the blue "View" link), and makes a click on a row's
// check box toggle it exactly once.

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

class TDeviceListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Called with the cell's options as the list would draw them; may change them.
    using TCellStyler = std::function<void(const QModelIndex& index, QStyleOptionViewItem& option)>;

    explicit TDeviceListDelegate(TCellStyler styler, QObject* parent = nullptr);

    // From a left press on a check box until the click is over (EndBoxClick).
    bool BoxClickInProgress() const { return m_boxPressed.isValid(); }
    void EndBoxClick() { m_boxPressed = QPersistentModelIndex(); }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    TCellStyler m_styler;
    QPersistentModelIndex m_boxPressed; // the cell whose check box the button went down on
};
