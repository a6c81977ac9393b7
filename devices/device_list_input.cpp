#include "devices/device_list_input.h"

#include "devices/device_list_delegate.h"
#include "devices/device_row.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

namespace devices {

TDeviceListInput::TDeviceListInput(QTreeWidget* list, TDeviceListDelegate* delegate)
    : QObject(list), m_list(list), m_delegate(delegate)
{
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QAbstractItemView::doubleClicked, m_delegate, &TDeviceListDelegate::TakeDoubleClick);
}

QPoint TDeviceListInput::KeyboardMenuPos() const
{
    const QModelIndex current = m_list->currentIndex();
    QPoint pos;
    if (current.isValid())
        pos = m_list->visualRect(current.siblingAtColumn(0)).bottomLeft() + QPoint(16, 0);
    return m_list->viewport()->mapToGlobal(pos);
}

bool TDeviceListInput::eventFilter(QObject* watched, QEvent* event)
{
    // Watching only the list and its viewport; the list is not asked for its
    // viewport, as the viewport still sends events while the list is destroyed.
    if (watched != m_list) {
        switch (event->type()) {
        case QEvent::MouseMove: emit pointerMoved(); return BoxClickMove(*static_cast<QMouseEvent*>(event));
        case QEvent::Leave: emit pointerMoved(); break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A new click: the delegate notes again whether it is on a check box.
            m_delegate->EndBoxClick();
            break;
        case QEvent::MouseButtonRelease:
            // The list finishes the click (toggle, selection, clicked signal)
            // after this filter; the click is over once it has.
            QTimer::singleShot(0, m_delegate, [delegate = m_delegate] { delegate->EndBoxClick(); });
            break;
        default: break;
        }
        return false;
    }
    if (watched == m_list) {
        if (event->type() == QEvent::KeyPress)
            return ListKeyPress(*static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            // The pointer may be anywhere: the menu goes to the row the keyboard is on.
            emit menuRequested(KeyboardMenuPos());
            return true;
        }
    }
    return false;
}

bool TDeviceListInput::BoxClickMove(const QMouseEvent& event)
{
    // While the button is down on a check box the pointer may wander in that
    // cell: it is still the click, which selects nothing. Leaving the cell
    // makes it a drag, which selects rows, and so ticks them, as any drag does.
    if (!m_delegate->BoxClickInProgress() || !(event.buttons() & Qt::LeftButton))
        return false;
    if (m_delegate->BoxPressedCell() == m_list->indexAt(event.position().toPoint()))
        return true;
    m_delegate->EndBoxClick();
    return false;
}

bool TDeviceListInput::ListKeyPress(QKeyEvent& event)
{
    m_delegate->EndBoxClick();
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        emit menuRequested(KeyboardMenuPos());
        return true;
    }
    if (event.key() != Qt::Key_Space)
        return false;
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return true;
    if (modifiers & Qt::ControlModifier) {
        // Ctrl+Space selects or unselects the focused row, as a Ctrl+click does.
        m_list->selectionModel()->select(current, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    } else {
        // Space ticks or unticks the focused row's box, once, and leaves the
        // selection alone (the list would also select the row, which inverts
        // the tick again).
        QTreeWidgetItem* row = m_list->topLevelItem(current.row());
        if (row)
            DeviceRow::SetChecked(*row, !DeviceRow::IsChecked(*row));
    }
    return true;
}

} // namespace devices
