// Ticking rows by selecting them, with the mouse and the keyboard, Select All
// and Select None, and the double-click that takes the selection and moves on.
// The window runs on the simulated devices (rows A to D, see the world header).

#include "tests/support/interactions_world.h"
#include "tests/support/main_form_access.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>

using namespace InteractionsWorld;

class TstDevicesInteractions : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TPackageFolder> m_folder;
    std::unique_ptr<TMainForm> m_form;

    QTreeWidget& List() { return *m_form->ListView; }
    QWidget* Rows() { return m_form->ListView->viewport(); }

    QPoint CellCentre(int row, int column) { return List().visualRect(List().model()->index(row, column)).center(); }

    // Where the row's check box is drawn, as the style lays out the first cell.
    QPoint BoxCentre(int row)
    {
        const QStyleOptionViewItem option = FirstCellOption(row);
        return List().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &List()).center();
    }

    // The first cell of the row as the list hands it to its delegate.
    QStyleOptionViewItem FirstCellOption(int row)
    {
        const QModelIndex index = List().model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(&List());
        option.rect = List().visualRect(index);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                          QStyleOptionViewItem::HasDecoration;
        option.decorationSize = List().iconSize();
        option.text = index.data().toString();
        option.widget = &List();
        return option;
    }

    void Click(const QPoint& pos, Qt::KeyboardModifiers modifiers = {})
    {
        QCursor::setPos(Rows()->mapToGlobal(pos));
        QTest::mouseClick(Rows(), Qt::LeftButton, modifiers, pos);
    }

    // The events of a real double-click: QTest::mouseDClick alone sends only
    // the second press.
    void DoubleClick(const QPoint& pos, Qt::KeyboardModifiers modifiers = {})
    {
        QCursor::setPos(Rows()->mapToGlobal(pos));
        QTest::mousePress(Rows(), Qt::LeftButton, modifiers, pos);
        QTest::mouseRelease(Rows(), Qt::LeftButton, modifiers, pos);
        QTest::mouseDClick(Rows(), Qt::LeftButton, modifiers, pos);
        QTest::mouseRelease(Rows(), Qt::LeftButton, modifiers, pos);
    }

    // The button pressed at from, moved over the points of way, released at the last.
    void Drag(const QPoint& from, const QList<QPoint>& way)
    {
        QCursor::setPos(Rows()->mapToGlobal(from));
        QTest::mousePress(Rows(), Qt::LeftButton, {}, from);
        for (const QPoint& pos : way) {
            QCursor::setPos(Rows()->mapToGlobal(pos));
            QTest::mouseMove(Rows(), pos);
        }
        QTest::mouseRelease(Rows(), Qt::LeftButton, {}, way.isEmpty() ? from : way.last());
    }

    // One step of a sequence: "<how> <what>". How: click, ctrl, shift (a click
    // on the row's caption with that key held), box, ctrlbox (a click on the
    // row's check box), cell (a click on "row column"), key, ctrlkey, shiftkey
    // (Down, Up or Space pressed on the list), dclick, shiftdclick (a double-click
    // on the row's caption), dclickbox (on the row's check box), dclickbelow
    // (below the last row), dragbox (from the row's check box over the captions
    // of the rows up to the second one given), wigglebox (a click on the row's
    // check box that moves a little within it), boxtobox (pressed on the row's
    // check box, released on the second row's, with no move between).
    void Step(const QString& step)
    {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString how = words.value(0);
        const int row = words.value(1).toInt();
        if (how == QLatin1String("click") || how == QLatin1String("ctrl") || how == QLatin1String("shift")) {
            const Qt::KeyboardModifiers modifiers = how == QLatin1String("ctrl")    ? Qt::ControlModifier
                                                    : how == QLatin1String("shift") ? Qt::ShiftModifier
                                                                                    : Qt::NoModifier;
            Click(CellCentre(row, 0), modifiers);
        } else if (how == QLatin1String("box") || how == QLatin1String("ctrlbox")) {
            Click(BoxCentre(row), how == QLatin1String("ctrlbox") ? Qt::ControlModifier : Qt::NoModifier);
        } else if (how == QLatin1String("cell")) {
            Click(CellCentre(row, words.value(2).toInt()));
        } else if (how.endsWith(QLatin1String("key"))) {
            const QString name = words.value(1);
            const Qt::Key key = name == QLatin1String("Down") ? Qt::Key_Down
                                : name == QLatin1String("Up") ? Qt::Key_Up
                                                              : Qt::Key_Space;
            const Qt::KeyboardModifiers modifiers = how == QLatin1String("ctrlkey")    ? Qt::ControlModifier
                                                    : how == QLatin1String("shiftkey") ? Qt::ShiftModifier
                                                                                       : Qt::NoModifier;
            QTest::keyClick(&List(), key, modifiers);
        } else if (how == QLatin1String("dclick") || how == QLatin1String("shiftdclick")) {
            DoubleClick(CellCentre(row, 0), how == QLatin1String("shiftdclick") ? Qt::ShiftModifier : Qt::NoModifier);
        } else if (how == QLatin1String("dclickbox")) {
            DoubleClick(BoxCentre(row));
        } else if (how == QLatin1String("dragbox")) {
            QList<QPoint> way;
            const int last = words.value(2).toInt();
            for (int over = row; over != last;) {
                over += last > row ? 1 : -1;
                way << CellCentre(over, 0);
            }
            Drag(BoxCentre(row), way);
        } else if (how == QLatin1String("wigglebox")) {
            Drag(BoxCentre(row), {BoxCentre(row) + QPoint(2, 1), BoxCentre(row) + QPoint(-1, -2)});
        } else if (how == QLatin1String("boxtobox")) {
            const QPoint to = BoxCentre(words.value(2).toInt());
            QCursor::setPos(Rows()->mapToGlobal(BoxCentre(row)));
            QTest::mousePress(Rows(), Qt::LeftButton, {}, BoxCentre(row));
            QCursor::setPos(Rows()->mapToGlobal(to));
            QTest::mouseRelease(Rows(), Qt::LeftButton, {}, to);
        } else if (how == QLatin1String("dclickbelow")) {
            DoubleClick(QPoint(CellCentre(0, 0).x(), List().visualRect(List().model()->index(3, 0)).bottom() + 20));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
    }

    void RunSteps(const QStringList& steps)
    {
        for (const QString& step : steps) {
            Step(step);
            if (QTest::currentTestFailed())
                return;
        }
    }

private slots:
    void init()
    {
        QVERIFY2(SimFixture::Reset(QString::fromLatin1(kScenario)), qPrintable(SimFixture::LastError()));
        m_folder = std::make_unique<TPackageFolder>();
        QVERIFY(m_folder->Ok());
        m_form = ShowForm();
        QVERIFY(m_form);
        QCOMPARE(List().topLevelItemCount(), 4);
        QCOMPARE(Ticks(List()), "0000");
        QCOMPARE(Selection(List()), "0000");
    }

    void cleanup()
    {
        m_form.reset();
        m_folder.reset();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Selecting a row inverts its tick; unselecting leaves it; the check box
    // and Space toggle exactly once whatever the selection does.
    void ticksFollowSelecting_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<QString>("selection");

        QTest::newRow("click ticks an unticked row") << QStringList{"click 0"} << "1000"
                                                     << "1000";
        QTest::newRow("click again leaves it") << QStringList{"click 0", "click 0"} << "1000"
                                               << "1000";
        QTest::newRow("ctrl+click unticks a ticked row") << QStringList{"box 1", "ctrl 1"} << "0000"
                                                         << "0100";
        QTest::newRow("selection taken away keeps the tick") << QStringList{"click 0", "click 1"} << "1100"
                                                             << "0100";
        QTest::newRow("ctrl+click unselects, tick stays") << QStringList{"click 0", "ctrl 1", "ctrl 0"} << "1100"
                                                          << "0100";
        QTest::newRow("shift+click ticks the range") << QStringList{"click 0", "shift 2"} << "1110"
                                                     << "1110";
        QTest::newRow("click on one of several selected") << QStringList{"click 0", "ctrl 1", "click 1"} << "1100"
                                                          << "0100";
        QTest::newRow("click on another cell of the row") << QStringList{"cell 2 3"} << "0010"
                                                          << "0010";

        QTest::newRow("box ticks, selects nothing") << QStringList{"box 0"} << "1000"
                                                    << "0000";
        QTest::newRow("box twice") << QStringList{"box 0", "box 0"} << "0000"
                                   << "0000";
        QTest::newRow("box of the selected row") << QStringList{"click 0", "box 0"} << "0000"
                                                 << "1000";
        QTest::newRow("box of one of several selected") << QStringList{"click 0", "ctrl 1", "box 1"} << "1000"
                                                        << "1100";
        QTest::newRow("ctrl+box") << QStringList{"click 0", "ctrlbox 2"} << "1010"
                                  << "1000";
        QTest::newRow("click after a box click") << QStringList{"box 0", "click 1"} << "1100"
                                                 << "0100";

        QTest::newRow("down selects and ticks the next row") << QStringList{"click 0", "key Down"} << "1100"
                                                             << "0100";
        QTest::newRow("up and down") << QStringList{"click 1", "key Up", "key Down"} << "1000"
                                     << "0100";
        QTest::newRow("shift+down extends") << QStringList{"click 0", "shiftkey Down"} << "1100"
                                            << "1100";
        QTest::newRow("space toggles the focused box") << QStringList{"click 0", "key Space"} << "0000"
                                                       << "1000";
        QTest::newRow("space twice") << QStringList{"click 0", "key Space", "key Space"} << "1000"
                                     << "1000";
        QTest::newRow("space with the focus on another cell") << QStringList{"cell 1 3", "key Space"} << "0000"
                                                              << "0100";
        QTest::newRow("space after a box click") << QStringList{"box 2", "key Space"} << "0000"
                                                 << "0000";
        QTest::newRow("arrow after a box click") << QStringList{"box 2", "key Down"} << "0011"
                                                 << "0001";
        QTest::newRow("box click that moves within the box") << QStringList{"wigglebox 1"} << "0100"
                                                             << "0000";
        // The button pressed on one box and let go on another, no move reported between.
        QTest::newRow("press on one box, release on another") << QStringList{"boxtobox 1 2"} << "0000"
                                                              << "0000";
        // A drag that starts on a check box selects, and so ticks, as any drag does.
        QTest::newRow("drag from a box down") << QStringList{"dragbox 1 3"} << "0111"
                                              << "0111";
        QTest::newRow("drag from a box up") << QStringList{"click 3", "dragbox 2 0"} << "1111"
                                            << "1110";
        QTest::newRow("drag from the box of a ticked row") << QStringList{"box 1", "click 3", "dragbox 1 2"} << "0011"
                                                           << "0110";
        QTest::newRow("ctrl+down moves the focus only") << QStringList{"click 0", "ctrlkey Down"} << "1000"
                                                        << "1000";
        QTest::newRow("ctrl+space selects the focused row")
            << QStringList{"click 0", "ctrlkey Down", "ctrlkey Space"} << "1100"
            << "1100";
        QTest::newRow("ctrl+space unselects") << QStringList{"click 0", "ctrlkey Space"} << "1000"
                                              << "0000";
    }

    void ticksFollowSelecting()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, ticks);
        QFETCH(QString, selection);
        RunSteps(steps);
        QCOMPARE(Ticks(List()), ticks);
        QCOMPARE(Selection(List()), selection);
        // Next follows the ticks at once.
        QCOMPARE(m_form->NextBtn->isEnabled(), ticks.contains(QLatin1Char('1')));
    }

    // Another list control may change the selection while the button is down
    // on a check box; the box still toggles once and the selection inverts nothing.
    void selectionChangeDuringABoxClickTicksNothing()
    {
        const QPoint box = BoxCentre(1);
        QCursor::setPos(Rows()->mapToGlobal(box));
        QTest::mousePress(Rows(), Qt::LeftButton, {}, box);
        List().topLevelItem(1)->setSelected(true);
        QCOMPARE(Ticks(List()), "0000");
        QTest::mouseRelease(Rows(), Qt::LeftButton, {}, box);
        QCOMPARE(Ticks(List()), "0100");

        // Once the click is over, selecting ticks again.
        QCoreApplication::processEvents();
        List().topLevelItem(2)->setSelected(true);
        QCOMPARE(Ticks(List()), "0110");
    }

    // Qt's list hands the delegate a release only on the cell of the press, so
    // the row above cannot reach it; the delegate itself still toggles only
    // the box that had the press, whatever a view sends it.
    void delegateTogglesOnlyThePressedBox()
    {
        QAbstractItemDelegate* delegate = List().itemDelegate();
        const auto send = [&](QEvent::Type type, int row) {
            const QPointF pos = BoxCentre(row);
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, pos, Rows()->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
            return delegate->editorEvent(&event, List().model(), FirstCellOption(row), List().model()->index(row, 0));
        };
        QVERIFY(send(QEvent::MouseButtonPress, 1)); // taken: the list does not select on it
        send(QEvent::MouseButtonRelease, 2);
        QCOMPARE(Ticks(List()), "0000");
    }

    void selectAllTicksAndSelectsEveryRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("ctrl+a on the list") << "ctrl+a";
    }

    void selectAllTicksAndSelectsEveryRow()
    {
        QFETCH(QString, how);
        // Row 0 selected and ticked, row 1 ticked only, row 2 selected only.
        RunSteps({"click 0", "box 1", "ctrl 2", "key Space"});
        QCOMPARE(Ticks(List()), "1100");
        QCOMPARE(Selection(List()), "1010");

        if (how == QLatin1String("button"))
            QTest::mouseClick(m_form->SelectAllBtn, Qt::LeftButton);
        else
            QTest::keyClick(&List(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Ticks(List()), "1111");
        QCOMPARE(Selection(List()), "1111");
        QVERIFY(m_form->NextBtn->isEnabled());
    }

    void selectNoneClearsEveryRow()
    {
        RunSteps({"click 0", "box 1", "ctrl 2", "key Space", "box 3"});
        QCOMPARE(Ticks(List()), "1101");
        QCOMPARE(Selection(List()), "1010");

        QTest::mouseClick(m_form->SelectNoneBtn, Qt::LeftButton);
        QCOMPARE(Ticks(List()), "0000");
        QCOMPARE(Selection(List()), "0000");
        QVERIFY(!m_form->NextBtn->isEnabled());
    }

    void doubleClickTakesTheSelection_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<int>("page");

        // C ticked by its box; A selected; B joins the selection by the first
        // click of a Shift+double-click.
        QTest::newRow("A and B selected, C ticked") << QStringList{"box 2", "click 0", "shiftdclick 1"} << "1100" << 2;
        QTest::newRow("one row") << QStringList{"box 2", "dclick 3"} << "0001" << 2;
        // The first click of the double-click finds the row ticked and unticks
        // it; taking the selection ticks it again.
        QTest::newRow("a ticked row") << QStringList{"box 3", "dclick 3"} << "0001" << 2;
        // A double-click on a check box takes the selection like any other; the
        // box toggles on its first click and not after the double-click.
        QTest::newRow("box of an unselected row") << QStringList{"click 0", "dclickbox 1"} << "1000" << 2;
        QTest::newRow("box of the selected row") << QStringList{"click 0", "dclickbox 0"} << "1000" << 2;
        QTest::newRow("box, nothing selected") << QStringList{"box 2", "dclickbox 1"} << "0110" << 1;
        QTest::newRow("below the last row") << QStringList{"click 0", "box 2", "dclickbelow"} << "1010" << 1;
    }

    void doubleClickTakesTheSelection()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, ticks);
        QFETCH(int, page);
        RunSteps(steps);
        QCOMPARE(Ticks(List()), ticks);
        QCOMPARE(m_form->PageControl->currentIndex(), page);
        if (page == 2) {
            QCOMPARE(m_form->StatusText->text(), "Ready to start programming...");
            QVERIFY(m_form->ProgramBtn->isEnabled());
        }
        // Nothing comes after: the list is at rest.
        QCoreApplication::processEvents();
        QCOMPARE(Ticks(List()), ticks);
    }

    void doubleClickWithNothingSelectedDoesNothing()
    {
        RunSteps({"box 1"});
        m_form->ListViewDblClick();
        QCOMPARE(Ticks(List()), "0100");
        QCOMPARE(m_form->PageControl->currentIndex(), 1);
    }
};

QTEST_MAIN(TstDevicesInteractions)
#include "tst_devices_interactions.moc"
