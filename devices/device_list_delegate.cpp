#include "devices/device_list_delegate.h"

#include <QAbstractItemView>
#include <QEvent>

#include <utility>

namespace devices {

TDeviceListDelegate::TDeviceListDelegate(TCellStyler styler, QObject* parent)
    : QStyledItemDelegate(parent), m_styler(std::move(styler))
{
}

void TDeviceListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_styler)
        m_styler(index, *option);
}

bool TDeviceListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The base class takes a left press on the check box for itself, so the
        // list does not select the row on it; it toggles nothing yet.
        const bool onBox = QStyledItemDelegate::editorEvent(event, model, option, index);
        // The second click of a double-click is the double-click's: the list
        // has already ticked the rows by it, and its release toggles nothing.
        const bool doubleClick = std::exchange(m_doubleClick, false) && event->type() == QEvent::MouseButtonDblClick;
        m_boxPressed = onBox && !doubleClick ? QPersistentModelIndex(index) : QPersistentModelIndex();
        // The keyboard carries on from the clicked row (Space, arrows), as after
        // any other click on it.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        if (onBox && view && view->selectionModel())
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        return onBox;
    }
    case QEvent::MouseButtonRelease:
        // Toggles only when both press and release were on this box: a press on
        // the row selects it (and so inverts its tick), and a release that
        // happens to land on the box must not toggle it a second time.
        if (!m_boxPressed.isValid() || m_boxPressed != index)
            return false;
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    default:
        // Keys are the list's own business (Space toggles the focused row there).
        return false;
    }
}

} // namespace devices
