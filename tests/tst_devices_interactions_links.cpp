// The "View" cell as a link (hit test, hand cursor, blue text), opening release
// notes from it and from the pop-up menu, and the menu itself. The window runs
// on the simulated devices (rows A to D, see the world header); opening a file
// is intercepted.

#include "tests/support/interactions_world.h"
#include "tests/support/main_form_access.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QWindow>

using namespace InteractionsWorld;
using Access = TMainFormTestAccess;

namespace {

constexpr int kViewColumn = 5;

// Where a test puts the pointer in the list, by name.
enum class TPlace { Cell, BelowLastRow, RightOfLastColumn, Header };

bool IsLinkBlue(QRgb pixel)
{
    return qBlue(pixel) > 180 && qRed(pixel) < 90 && qGreen(pixel) < 90;
}

} // namespace

Q_DECLARE_METATYPE(TPlace)

class TstDevicesInteractionsLinks : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TPackageFolder> m_folder;
    std::unique_ptr<TMainForm> m_form;
    QStringList m_opened;

    QTreeWidget& List() { return *m_form->ListView; }
    QWidget* Rows() { return m_form->ListView->viewport(); }
    QRect CellRect(int row, int column) { return List().visualRect(List().model()->index(row, column)); }

    QPoint PlacePoint(TPlace place, int row, int column)
    {
        const QRect view = CellRect(3, kViewColumn);
        switch (place) {
        case TPlace::Cell: return CellRect(row, column).center();
        case TPlace::BelowLastRow: return QPoint(view.center().x(), view.bottom() + 20);
        case TPlace::RightOfLastColumn: return QPoint(view.right() + 30, CellRect(row, 0).center().y());
        case TPlace::Header: return QPoint(CellRect(0, kViewColumn).center().x(), -5);
        }
        return QPoint();
    }

    // Moves the pointer as the mouse does: to a place in the window, the widget
    // there getting the move (and the one it left, a leave).
    void MovePointer(const QPoint& globalPos)
    {
        QCursor::setPos(globalPos);
        QTest::mouseMove(m_form.get(), m_form->mapFromGlobal(globalPos));
    }

    Qt::CursorShape RowsCursor()
    {
        return Rows()->testAttribute(Qt::WA_SetCursor) ? Rows()->cursor().shape() : Qt::ArrowCursor;
    }

    void Click(const QPoint& pos, Qt::KeyboardModifiers modifiers = {})
    {
        QCursor::setPos(Rows()->mapToGlobal(pos));
        QTest::mouseClick(Rows(), Qt::LeftButton, modifiers, pos);
    }

    // A right-click as Windows delivers it: the button, then the menu request.
    void RightClick(const QPoint& pos)
    {
        QCursor::setPos(Rows()->mapToGlobal(pos));
        QTest::mouseClick(Rows(), Qt::RightButton, {}, pos);
        QContextMenuEvent request(QContextMenuEvent::Mouse, pos, Rows()->mapToGlobal(pos));
        QCoreApplication::sendEvent(Rows(), &request);
    }

private slots:
    void init()
    {
        QVERIFY2(SimFixture::Reset(QString::fromLatin1(kScenario)), qPrintable(SimFixture::LastError()));
        m_folder = std::make_unique<TPackageFolder>();
        QVERIFY(m_folder->Ok());
        m_opened.clear();
        platform::SetOpenFileHandler([this](const QString& path) {
            m_opened << path;
            return true;
        });
        m_form = ShowForm();
        QVERIFY(m_form);
        QCOMPARE(List().topLevelItemCount(), 4);
    }

    void cleanup()
    {
        if (m_form)
            m_form->PopupMenu1->close();
        m_form.reset();
        m_folder.reset();
        platform::SetOpenFileHandler({});
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Only the "Release notes" cell of a row is a hit, and the hand shows only there.
    void hitTestAndHandCursor_data()
    {
        QTest::addColumn<TPlace>("place");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("hit");

        QTest::newRow("caption") << TPlace::Cell << 1 << 0 << false;
        QTest::newRow("serial") << TPlace::Cell << 1 << 2 << false;
        QTest::newRow("firmware version") << TPlace::Cell << 1 << 3 << false;
        QTest::newRow("new firmware version") << TPlace::Cell << 1 << 4 << false;
        QTest::newRow("release notes, second row") << TPlace::Cell << 1 << kViewColumn << true;
        QTest::newRow("release notes, last row") << TPlace::Cell << 3 << kViewColumn << true;
        QTest::newRow("below the last row") << TPlace::BelowLastRow << -1 << kViewColumn << false;
        QTest::newRow("right of the last column") << TPlace::RightOfLastColumn << 1 << -1 << false;
        QTest::newRow("column header") << TPlace::Header << -1 << kViewColumn << false;
    }

    void hitTestAndHandCursor()
    {
        QFETCH(TPlace, place);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, hit);
        const QPoint global = Rows()->mapToGlobal(PlacePoint(place, row, column));

        QCursor::setPos(global);
        QTreeWidgetItem* found = List().topLevelItem(2); // to be overwritten
        QCOMPARE(Access::ReleaseNotesItemAtCursor(*m_form, found), hit);
        QCOMPARE(found, hit ? List().topLevelItem(row) : nullptr);

        // From the hand over another row's "View" cell to this place.
        MovePointer(Rows()->mapToGlobal(CellRect(0, kViewColumn).center()));
        QCOMPARE(RowsCursor(), Qt::PointingHandCursor);
        MovePointer(global);
        QCOMPARE(RowsCursor(), hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    // The hand goes when the pointer leaves the list straight from a "View" cell.
    void handGoesWhenThePointerLeavesTheList()
    {
        MovePointer(Rows()->mapToGlobal(CellRect(2, kViewColumn).center()));
        QCOMPARE(RowsCursor(), Qt::PointingHandCursor);
        MovePointer(m_form->Label2->mapToGlobal(m_form->Label2->rect().center()));
        QVERIFY(!Rows()->testAttribute(Qt::WA_SetCursor));
        // And no application-wide cursor is left behind.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void viewCellIsBlueUnlessSelected()
    {
        QTreeWidgetItem* row = List().topLevelItem(0);
        QStyleOptionViewItem option;
        option.palette = List().palette();
        m_form->ListViewCustomDrawSubItem(row, kViewColumn, option);
        QCOMPARE(option.palette.color(QPalette::Text), QColor(0, 0, 255));
        QCOMPARE(option.palette.color(QPalette::HighlightedText), List().palette().color(QPalette::HighlightedText));
        QStyleOptionViewItem other;
        other.palette = List().palette();
        m_form->ListViewCustomDrawSubItem(row, 3, other);
        QCOMPARE(other.palette.color(QPalette::Text), List().palette().color(QPalette::Text));

        // As drawn: blue text in the "View" cell only; a selected row keeps the
        // highlighted text colour, readable on the highlight.
        const auto bluePixels = [this](const QImage& image, int r, int column) {
            const QRect cell = CellRect(r, column).intersected(image.rect());
            int count = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x)
                    count += IsLinkBlue(image.pixel(x, y)) ? 1 : 0;
            }
            return count;
        };
        List().topLevelItem(1)->setSelected(true);
        const QImage drawn = Rows()->grab().toImage();
        QVERIFY(bluePixels(drawn, 0, kViewColumn) > 0);
        QCOMPARE(bluePixels(drawn, 0, 2), 0);
        QCOMPARE(bluePixels(drawn, 0, 3), 0);
        QCOMPARE(bluePixels(drawn, 1, kViewColumn), 0);
    }

    void clickOpensThatRowsReleaseNotes_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("opened"); // relative to the package folder; empty: nothing

        QTest::newRow("A, package in mzentu") << 0 << kViewColumn << "mzentu/ReleaseNotes.txt";
        QTest::newRow("B, package in tarn") << 1 << kViewColumn << "tarn/ReleaseNotes.txt";
        QTest::newRow("C, no package") << 2 << kViewColumn << "";
        QTest::newRow("D, package in the folder itself") << 3 << kViewColumn << "ReleaseNotes.txt";
        QTest::newRow("A, caption") << 0 << 0 << "";
        QTest::newRow("B, serial") << 1 << 2 << "";
        QTest::newRow("D, new firmware version") << 3 << 4 << "";
    }

    void clickOpensThatRowsReleaseNotes()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, opened);
        Click(CellRect(row, column).center());
        QCOMPARE(m_opened, opened.isEmpty() ? QStringList() : QStringList{m_folder->Path(opened)});
        // The click is a click on the row all the same: it selects and ticks it.
        QVERIFY(List().topLevelItem(row)->isSelected());
        QVERIFY(DeviceRow::IsChecked(*List().topLevelItem(row)));
    }

    // The pointer decides, not where the list saw the click.
    void clickWhileThePointerIsElsewhereOpensNothing()
    {
        QCursor::setPos(Rows()->mapToGlobal(CellRect(0, 3).center()));
        QTest::mouseClick(Rows(), Qt::LeftButton, {}, CellRect(0, kViewColumn).center());
        QVERIFY(m_opened.isEmpty());
    }

    // "View release notes" opens the notes of the first selected row.
    void menuOpensTheFirstSelectedRowsNotes()
    {
        Click(CellRect(3, 0).center());
        Click(CellRect(1, 0).center(), Qt::ControlModifier);
        RightClick(CellRect(3, 2).center()); // on a selected row: the selection stays
        QVERIFY(m_form->PopupMenu1->isVisible());
        QCOMPARE(Selection(List()), "0101");
        m_form->ReadMe1->trigger();
        QCOMPARE(m_opened, QStringList{m_folder->Path("tarn/ReleaseNotes.txt")});

        m_opened.clear();
        List().clearSelection();
        m_form->ReadMe1Click();
        QVERIFY(m_opened.isEmpty());
    }

    // Both items are enabled exactly when a row is selected; ticks do not count.
    void menuItemsFollowTheSelection_data()
    {
        QTest::addColumn<QString>("selected"); // rows selected before the menu opens
        QTest::addColumn<bool>("enabled");
        QTest::newRow("none") << "" << false;
        QTest::newRow("ticked, none selected") << "box" << false;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("two") << "02" << true;
    }

    void menuItemsFollowTheSelection()
    {
        QFETCH(QString, selected);
        QFETCH(bool, enabled);
        for (const QChar c : selected) {
            if (selected == QLatin1String("box")) {
                for (int i = 0; i < 4; ++i)
                    DeviceRow::SetChecked(*List().topLevelItem(i), true);
                break;
            }
            List().topLevelItem(c.digitValue())->setSelected(true);
        }
        // Stale states from an earlier opening are not kept.
        m_form->ReadMe1->setEnabled(!enabled);
        m_form->FlashLEDs1->setEnabled(!enabled);

        // The menu request for a place below the rows (a whole right-click
        // there would also clear the selection, as the list does on release).
        const QPoint below(CellRect(0, 2).center().x(), CellRect(3, 0).bottom() + 20);
        QContextMenuEvent request(QContextMenuEvent::Mouse, below, Rows()->mapToGlobal(below));
        QCoreApplication::sendEvent(Rows(), &request);
        QVERIFY(m_form->PopupMenu1->isVisible());
        QCOMPARE(m_form->ReadMe1->isEnabled(), enabled);
        QCOMPARE(m_form->FlashLEDs1->isEnabled(), enabled);
        QCOMPARE(m_form->PopupMenu1->actions(), (QList<QAction*>{m_form->ReadMe1, m_form->N1, m_form->FlashLEDs1}));
    }

    // A right-click on an unselected row selects (and so ticks) it first.
    void rightClickOnARowSelectsIt()
    {
        RightClick(CellRect(2, 3).center());
        QVERIFY(m_form->PopupMenu1->isVisible());
        QCOMPARE(Selection(List()), "0010");
        QCOMPARE(Ticks(List()), "0010");
        QVERIFY(m_form->ReadMe1->isEnabled());
        QCOMPARE(m_form->PopupMenu1->geometry().topLeft(), Rows()->mapToGlobal(CellRect(2, 3).center()));
    }

    // From the keyboard the menu opens at the focused row, wherever the pointer is.
    void keyboardOpensTheMenuAtTheFocusedRow_data()
    {
        QTest::addColumn<bool>("shiftF10");
        QTest::newRow("menu key") << false;
        QTest::newRow("shift+f10") << true;
    }

    void keyboardOpensTheMenuAtTheFocusedRow()
    {
        QFETCH(bool, shiftF10);
        Click(CellRect(2, 0).center());
        QTest::keyClick(&List(), Qt::Key_Down);
        QCursor::setPos(m_form->mapToGlobal(QPoint(5, 5)));
        if (shiftF10) {
            QTest::keyClick(&List(), Qt::Key_F10, Qt::ShiftModifier);
        } else {
            // The platform turns the menu key into a keyboard menu request to
            // the window, which passes it to the focused control.
            List().setFocus();
            QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            QCoreApplication::sendEvent(m_form->windowHandle(), &request);
        }
        QVERIFY(m_form->PopupMenu1->isVisible());
        const QRect focusedRow = CellRect(3, 0);
        const QPoint menuAt = m_form->PopupMenu1->geometry().topLeft();
        QCOMPARE(menuAt.y(), Rows()->mapToGlobal(focusedRow.bottomLeft()).y());
        QVERIFY(menuAt.x() > Rows()->mapToGlobal(focusedRow.topLeft()).x());
        QVERIFY(menuAt.x() < Rows()->mapToGlobal(focusedRow.topRight()).x());
    }
};

QTEST_MAIN(TstDevicesInteractionsLinks)
#include "tst_devices_interactions_links.moc"
