// The main window as a person meets it: the window itself, the page rules,
// the keys that act in the whole window and the rebuild on device changes.

#include "app/main_form.h"
#include "devices/device_row.h"
#include "tests/support/fake_bus.h"
#include "tests/support/main_form_access.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>

#include <functional>

#include <memory>

namespace {

using Access = TMainFormTestAccess;

// Adds a row with no device behind it: enough for the rules about ticks, and gone after a rebuild
// from the fake bus. The list owns the row, so the returned pointer is good only until the row is
// deleted or the list cleared.
QTreeWidgetItem* AddRow(QTreeWidget& list, bool checked)
{
    auto* row = new QTreeWidgetItem;
    row->setText(0, QStringLiteral("Device"));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    DeviceRow::SetChecked(*row, checked);
    list.addTopLevelItem(row);
    return row;
}

// A turn of the mouse wheel at pos, as the platform delivers it: to the window,
// which hands it to the control under the pointer.
void TurnWheel(QWidget& window, QPoint pos, int steps)
{
    // One notch of a wheel is 120 units, so steps of 1 gives 120, a turn up, and -1 gives -120, a
    // turn down. The position is in the window's coordinates.
    const QPointF local(pos);
    QWheelEvent wheel(local, window.mapToGlobal(local), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The event goes to the native window handle, which exists only once the window has been
    // shown.
    QCoreApplication::sendEvent(window.windowHandle(), &wheel);
}

// Every action that assistive technology finds on an interface below root,
// leaving out what lies inside the skipped objects.
void ForEachAccessibleAction(QAccessibleInterface* root, const QList<QObject*>& skipped,
                             const std::function<void(QAccessibleInterface*, const QString&)>& act)
{
    // The test comes before the actions are read, so a skipped object is left out together with
    // everything below it. A child may have no interface, hence the null check.
    if (root == nullptr || skipped.contains(root->object()))
        return;
    if (QAccessibleActionInterface* actions = root->actionInterface()) {
        for (const QString& action : actions->actionNames())
            act(root, action);
    }
    for (int i = 0; i < root->childCount(); ++i)
        ForEachAccessibleAction(root->child(i), skipped, act);
}

} // namespace

// Each test gets a newly shown form from init and loses it in cleanup. What outlives a form is
// shared by the tests: the temporary current directory with its readme.txt, and the fake bus,
// which init resets. Tests set the form's private flags through Access to stand in for a run that
// does not take place.
class TestAppWizard : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Restored at the end, so that the process has left the temporary directory before m_dir
    // removes it.
    QString m_oldDir;
    std::unique_ptr<TMainForm> m_form;

    TMainForm& Form() { return *m_form; }
    // Goes forward only, by calling the slot of Next directly, so it also passes the Select
    // Devices page when nothing is ticked and the button is disabled. The page must exist, and
    // Finished must still be false: Next then closes the window instead of changing the page, and
    // the loop would not end.
    void ShowPage(int page)
    {
        while (Form().PageControl->currentIndex() < page)
            Form().NextBtnClick();
    }
    // Finds a control by its object name, which the tables use to name the focus; null when there
    // is none.
    QWidget* Control(const QString& name) { return Form().findChild<QWidget*>(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // Written before the first form is made, because the form reads readme.txt from the
        // current directory when it is shown. The Windows line ends are deliberate: the memo must
        // show plain line breaks.
        QFile readme(QStringLiteral("readme.txt"));
        QVERIFY(readme.open(QIODevice::WriteOnly));
        readme.write("First line\r\nSecond line\r\n");
    }

    void cleanupTestCase() { QDir::setCurrent(m_oldDir); }

    // The bus is reset before the form exists, so FakeBus::calls holds only what this form caused.
    void init()
    {
        FakeBus::Reset();
        m_form = std::make_unique<TMainForm>(FakeBus::Libs());
        MainForm = m_form.get();
        m_form->show();
        m_form->activateWindow();
        // Key tests send to QApplication::focusWidget(), which is null while no window of the
        // program is active.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup() { m_form.reset(); }

    void windowIsAFixedCentredDialog()
    {
        QCOMPARE(Form().windowTitle(), QStringLiteral("Quorin Firmware update"));
        QCOMPARE(Form().size(), QSize(800, 433));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(Form().minimumSize(), QSize(800, 433));
        QCOMPARE(Form().maximumSize(), QSize(800, 433));
        const Qt::WindowFlags flags = Form().windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        const QRect workArea = Form().screen()->availableGeometry();
        // The test screen may be narrower than the window and its frame.
        if (Form().frameGeometry().width() <= workArea.width())
            QVERIFY(qAbs(Form().frameGeometry().center().x() - workArea.center().x()) <= 1);
        // One pixel of slack, since the centre of an even and of an odd height cannot meet exactly
        // in whole pixels.
        QVERIFY(qAbs(Form().frameGeometry().center().y() - workArea.center().y()) <= 1);
        // No page tab is ever seen; the page fills the page control.
        QCOMPARE(Form().ReadmeSheet->height(), Form().PageControl->height());
        ShowPage(1);
        QCOMPARE(Form().ListView->width(), Form().PageControl->width());
        QCOMPARE(Form().ListView->accessibleName(), QStringLiteral("Devices"));
        QCOMPARE(Form().ReadmeMemo->accessibleName(), QStringLiteral("Instructions"));
        QCOMPARE(Form().Memo1->accessibleName(), QStringLiteral("Log"));
    }

    // The recorded bus calls, compared as a whole and in order, show that the list was built
    // exactly once. The readme is the page in front afterwards, its last line end dropped, and
    // both flags are off, so later device changes are free to rebuild the list.
    void formShowBuildsTheListThenShowsTheReadme()
    {
        const QStringList expected = {QStringLiteral("busUnloadLibrary"), QStringLiteral("busInitializeLibrary"),
                                      QStringLiteral("busGetNumberOfChannels"), QStringLiteral("busInitializeLibrary")};
        QCOMPARE(FakeBus::calls, expected);
        QCOMPARE(Form().PageControl->currentWidget(), Form().ReadmeSheet);
        QCOMPARE(Form().ReadmeMemo->toPlainText(), QStringLiteral("First line\nSecond line"));
        QVERIFY(!Access::DoNotUpdateList(Form()));
        QVERIFY(!Access::Finished(Form()));
        // Shown once: another show does not run it again.
        Form().hide();
        Form().show();
        QCOMPARE(FakeBus::calls, expected);
    }

    // One row per page and tick state. The Program button counts as enabled on the first two
    // pages, where it is not seen; only the Update Firmware page turns it off when nothing is
    // ticked.
    void pageRules_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("program");

        QTest::newRow("readme") << 0 << false << true << false << QString() << true;
        QTest::newRow("readme, a row ticked") << 0 << true << true << false << QString() << true;
        QTest::newRow("select devices, none ticked") << 1 << false << false << true << QString() << true;
        QTest::newRow("select devices, a row ticked") << 1 << true << true << true << QString() << true;
        QTest::newRow("update, a row ticked")
            << 2 << true << false << true << QStringLiteral("Ready to start programming...") << true;
        QTest::newRow("update, none ticked")
            << 2 << false << false << true << QStringLiteral("No devices are selected.") << false;
    }

    void pageRules()
    {
        QFETCH(int, page);
        QFETCH(bool, ticked);
        QFETCH(bool, next);
        QFETCH(bool, back);
        QFETCH(QString, status);
        QFETCH(bool, program);

        // There is always one row without a tick, so "a row ticked" means one of two: a single
        // tick has to be enough.
        AddRow(*Form().ListView, false);
        AddRow(*Form().ListView, ticked);
        ShowPage(page);
        QCOMPARE(Form().PageControl->currentIndex(), page);
        QCOMPARE(Form().NextBtn->isEnabled(), next);
        QCOMPARE(Form().BackBtn->isEnabled(), back);
        QCOMPARE(Form().StatusText->text(), status);
        QCOMPARE(Form().ProgramBtn->isEnabled(), program);
    }

    // Walks one form through all three pages, changing ticks on each. The steps depend on the ones
    // before, as the rows and their ticks carry over.
    void nextFollowsTheTicksOnlyOnTheSelectDevicesPage()
    {
        QTreeWidgetItem* first = AddRow(*Form().ListView, false);
        QTreeWidgetItem* second = AddRow(*Form().ListView, false);

        // Readme: Next stays enabled whatever the list does.
        DeviceRow::SetChecked(*first, true);
        DeviceRow::SetChecked(*first, false);
        QVERIFY(Form().NextBtn->isEnabled());

        ShowPage(1);
        QVERIFY(!Form().NextBtn->isEnabled());
        DeviceRow::SetChecked(*second, true);
        QVERIFY(Form().NextBtn->isEnabled());
        // The first row is ticked before the second loses its tick, so one tick remains throughout
        // and Next must stay enabled.
        DeviceRow::SetChecked(*first, true);
        DeviceRow::SetChecked(*second, false);
        QVERIFY(Form().NextBtn->isEnabled());
        DeviceRow::SetChecked(*first, false);
        QVERIFY(!Form().NextBtn->isEnabled());

        // Rows that go away take their ticks with them.
        DeviceRow::SetChecked(*first, true);
        QVERIFY(Form().NextBtn->isEnabled());
        // Deleting an item takes it out of its list. The second row has no tick at this point, so
        // Next has to go off without any tick being changed.
        delete first;
        QVERIFY(!Form().NextBtn->isEnabled());
        DeviceRow::SetChecked(*second, true);
        // Clearing the list deletes the second row as well; neither pointer may be used after
        // this.
        Form().ListView->clear();
        QVERIFY(!Form().NextBtn->isEnabled());

        // Update Firmware: the last page, Next stays disabled.
        DeviceRow::SetChecked(*AddRow(*Form().ListView, false), true);
        Form().NextBtnClick();
        QCOMPARE(Form().PageControl->currentWidget(), Form().UpdateSheet);
        // On the last page a new tick must not bring Next back to life, as it would on the page
        // before.
        DeviceRow::SetChecked(*AddRow(*Form().ListView, false), true);
        QVERIFY(!Form().NextBtn->isEnabled());
    }

    // Pages change only through Next and Back. No other key or gesture of the
    // page control switches them, not even to a page that Next would reach.
    void noOtherGestureSwitchesPages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("gesture");

        const QStringList gestures = {"Ctrl+Tab",  "Ctrl+Shift+Tab", "Ctrl+Backtab", "Ctrl+PgDown",
                                      "Ctrl+PgUp", "wheel",          "accessibility"};
        // Two places on each page: one control that handles keys itself, a memo or the list, and
        // one button, since a key may be treated differently by each. With seven gestures this
        // makes 42 rows.
        const QList<std::pair<int, const char*>> places = {{0, "ReadmeMemo"}, {0, "NextBtn"}, {1, "ListView"},
                                                           {1, "RefreshBtn"}, {2, "Memo1"},   {2, "BackBtn"}};
        for (const auto& [page, focus] : places) {
            for (const QString& gesture : gestures)
                QTest::addRow("page %d, %s, %s", page, focus, qPrintable(gesture)) << page << focus << gesture;
        }
    }

    void noOtherGestureSwitchesPages()
    {
        QFETCH(int, page);
        QFETCH(QString, focus);
        QFETCH(QString, gesture);

        // Nothing ticked: Next may not leave the Select Devices page.
        AddRow(*Form().ListView, false);
        ShowPage(page);
        QWidget* target = Control(focus);
        target->setFocus();
        // If the focus had not moved, the keys would go to another control and the row would prove
        // nothing.
        QCOMPARE(QApplication::focusWidget(), target);
        // Created after ShowPage, so it counts only switches caused by the gesture. It also
        // catches a switch that is undone, which the final index would not show.
        QSignalSpy changed(Form().PageControl, &QStackedWidget::currentChanged);

        const QMap<QString, QKeyCombination> keys = {
            {"Ctrl+Tab", Qt::CTRL | Qt::Key_Tab},
            {"Ctrl+Shift+Tab", Qt::CTRL | Qt::SHIFT | Qt::Key_Tab},
            {"Ctrl+Backtab", Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab}, // what X11 sends for Ctrl+Shift+Tab
            {"Ctrl+PgDown", Qt::CTRL | Qt::Key_PageDown},
            {"Ctrl+PgUp", Qt::CTRL | Qt::Key_PageUp}};
        if (keys.contains(gesture)) {
            // Three presses on three pages would come back to the first one if the key cycled
            // through them; the signal count tells that apart from no switch.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(target, keys[gesture].key(), keys[gesture].keyboardModifiers());
        } else if (gesture == QLatin1String("wheel")) {
            // Where tabs would stand, and over the page's own controls.
            for (const QPoint pos : {QPoint(40, 4), QPoint(400, 4), QPoint(400, 200)}) {
                // Both directions, because on the first page a turn up, and on the last a turn
                // down, would have nowhere to go.
                TurnWheel(Form(), pos, 1);
                TurnWheel(Form(), pos, -1);
            }
        } else {
            // The pages' own controls are skipped, as their actions are their own business; what
            // is left is whatever the page control itself offers to assistive technology.
            const QList<QObject*> pages = {Form().ReadmeSheet, Form().SelectDevicesSheet, Form().UpdateSheet};
            ForEachAccessibleAction(
                QAccessible::queryAccessibleInterface(Form().PageControl), pages,
                [](QAccessibleInterface* iface, const QString& action) { iface->actionInterface()->doAction(action); });
        }

        QCOMPARE(Form().PageControl->currentIndex(), page);
        QCOMPARE(changed.count(), 0);
    }

    // Access keys work the buttons that show: only Alt+N and Alt+B change the
    // page, and only as Next and Back may. The letters: every access key in the
    // window, the first letters of the page captions and of Close.
    void accessKeysSwitchPagesOnlyThroughNextAndBack_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("readme") << 0 << false;
        QTest::newRow("select devices, none ticked") << 1 << false;
        QTest::newRow("select devices, a row ticked") << 1 << true;
        QTest::newRow("update") << 2 << true;
    }

    // The expected page is worked out from the buttons before the key is pressed: on the Select
    // Devices page without a tick, Next is disabled, so Alt+N must stay on page 1 while Alt+B goes
    // to page 0. Letters other than N and B must leave the page as it is.
    void accessKeysSwitchPagesOnlyThroughNextAndBack()
    {
        QFETCH(int, page);
        QFETCH(bool, ticked);

        for (const char letter : QByteArrayLiteral("NBSRAOUC")) {
            if (letter == 'S' && page == 2)
                continue; // Start Upgrade runs the update: the update run's tests
            // A new form for each letter, since the one before may have changed the page, the
            // ticks or closed the window.
            cleanup();
            init();
            AddRow(*Form().ListView, true);
            ShowPage(page);
            // Set after the page is reached, so the tick changes under the eyes of the page being
            // tested.
            DeviceRow::SetChecked(*Form().ListView->topLevelItem(0), ticked);
            const int next = Form().NextBtn->isEnabled() ? page + 1 : page;
            const int back = Form().BackBtn->isEnabled() ? page - 1 : page;
            // The letter's distance from 'A' is added to Qt::Key_A: 'N' is 13 further on and gives
            // Qt::Key_N.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
            QTest::qWait(150); // an access key clicks its button a moment later, as a click looks
            const int expected = letter == 'N' ? next : letter == 'B' ? back : page;
            QVERIFY2(Form().PageControl->currentIndex() == expected,
                     qPrintable(QStringLiteral("Alt+%1 gave page %2")
                                    .arg(QLatin1Char(letter))
                                    .arg(Form().PageControl->currentIndex())));
        }
    }

    // One row without a tick and one with, so that neither clearing nor setting all ticks on the
    // way back would pass. The real button is clicked here, so it must also be enabled for the
    // test to get on.
    void backFromUpdateKeepsTheTicks()
    {
        AddRow(*Form().ListView, false);
        AddRow(*Form().ListView, true);
        ShowPage(2);
        QTest::mouseClick(Form().BackBtn, Qt::LeftButton);
        QCOMPARE(Form().PageControl->currentWidget(), Form().SelectDevicesSheet);
        QVERIFY(!DeviceRow::IsChecked(*Form().ListView->topLevelItem(0)));
        QVERIFY(DeviceRow::IsChecked(*Form().ListView->topLevelItem(1)));
        QVERIFY(Form().NextBtn->isEnabled());
        QTest::mouseClick(Form().BackBtn, Qt::LeftButton);
        QCOMPARE(Form().PageControl->currentWidget(), Form().ReadmeSheet);
        QVERIFY(!Form().BackBtn->isEnabled());
    }

    void nextClosesOnceFinished()
    {
        // Set by hand in place of a successful run. The form is still on the first page, where
        // Next would otherwise lead to the second.
        Access::Finished(Form()) = true;
        Form().NextBtnClick();
        QVERIFY(!Form().isVisible());
    }

    // Two kinds of request on three pages, each with and without a run: twelve rows.
    void rebuildRequests_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("duringRun");

        for (const char* request : {"F5", "device change"}) {
            for (int page = 0; page < 3; ++page) {
                QTest::addRow("%s on page %d", request, page) << QString::fromLatin1(request) << page << false;
                QTest::addRow("%s on page %d during a run", request, page)
                    << QString::fromLatin1(request) << page << true;
            }
        }
    }

    void rebuildRequests()
    {
        QFETCH(QString, request);
        QFETCH(int, page);
        QFETCH(bool, duringRun);

        // The fake bus has no devices after its reset, so this row can survive only if no rebuild
        // takes place.
        AddRow(*Form().ListView, true);
        ShowPage(page);
        const QList<QWidget*> focus = {Form().ReadmeMemo, Form().ListView, Form().Memo1};
        // F5 has to work from the control that would normally have the focus on that page, the
        // memos included.
        focus[page]->setFocus();
        Access::DoNotUpdateList(Form()) = duringRun;
        // Forgets the calls made when the form was shown; what is recorded from here on comes from
        // the request.
        FakeBus::calls.clear();

        if (request == QLatin1String("F5")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        } else {
            // The answer is 1 during a run as well, although the list is then left alone.
            QCOMPARE(Form().WMDeviceChange(), 1L);
        }

        if (duringRun) {
            QVERIFY(FakeBus::calls.isEmpty());
            QCOMPARE(Form().ListView->topLevelItemCount(), 1);
            QVERIFY(DeviceRow::IsChecked(*Form().ListView->topLevelItem(0)));
        } else {
            // Only the start of the rebuild is compared: the library is unloaded and then
            // initialized again.
            QCOMPARE(FakeBus::calls.mid(0, 2),
                     QStringList({QStringLiteral("busUnloadLibrary"), QStringLiteral("busInitializeLibrary")}));
            QCOMPARE(Form().ListView->topLevelItemCount(), 0);
        }
        QCOMPARE(Form().PageControl->currentIndex(), page);
        // The Update Firmware page keeps telling whether anything is ticked.
        if (page == 2) {
            // After a rebuild the ticked row is gone, so the status changes and Program goes off;
            // during a run both stay as the tick left them.
            QCOMPARE(Form().StatusText->text(), duringRun ? QStringLiteral("Ready to start programming...")
                                                          : QStringLiteral("No devices are selected."));
            QCOMPARE(Form().ProgramBtn->isEnabled(), duringRun);
        }
    }

    void ctrlASelectsAllWhateverHasTheFocus_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");

        QTest::newRow("instructions") << 0 << QStringLiteral("ReadmeMemo");
        QTest::newRow("device list") << 1 << QStringLiteral("ListView");
        QTest::newRow("log") << 2 << QStringLiteral("Memo1");
        QTest::newRow("Close button") << 2 << QStringLiteral("CloseBtn");
    }

    void ctrlASelectsAllWhateverHasTheFocus()
    {
        QFETCH(int, page);
        QFETCH(QString, focus);

        // Gives the log something to select; in an empty memo the check for no selection would
        // pass whatever happened.
        Form().Memo1->setPlainText(QStringLiteral("Some log text"));
        ShowPage(page);
        QWidget* target = Control(focus);
        QVERIFY(target);
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
        QSignalSpy selectAll(Form().SelectAllAction, &QAction::triggered);

        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);

        // The window's action must fire once, and a focused memo must not select its own text as
        // well. For the list and the button the cast gives null and only the count is checked.
        QCOMPARE(selectAll.count(), 1);
        if (auto* memo = qobject_cast<QPlainTextEdit*>(target))
            QVERIFY(!memo->textCursor().hasSelection());
    }

    // Shift+Left selects the "b" just typed and Return replaces it, so "Second lineab" becomes
    // "Second linea" and a line break. The page stays, which shows that Return reached the memo
    // and not the default button.
    void memoKeepsItsOtherKeys()
    {
        Form().ReadmeMemo->setFocus();
        Form().ReadmeMemo->moveCursor(QTextCursor::End);
        QTest::keyClicks(Form().ReadmeMemo, QStringLiteral("ab"));
        QTest::keyClick(Form().ReadmeMemo, Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(Form().ReadmeMemo->textCursor().hasSelection());
        QTest::keyClick(Form().ReadmeMemo, Qt::Key_Return);
        QCOMPARE(Form().PageControl->currentIndex(), 0);
        QCOMPARE(Form().ReadmeMemo->toPlainText(), QStringLiteral("First line\nSecond linea\n"));
    }

    void enterAndEscape_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("expectedPage");
        QTest::addColumn<bool>("closed");

        // Enter presses the focused button; with the focus elsewhere it gives
        // the default button, Next.
        QTest::newRow("Enter at start") << 0 << QString() << int(Qt::Key_Return) << false << 1 << false;
        QTest::newRow("keypad Enter") << 0 << QStringLiteral("NextBtn") << int(Qt::Key_Enter) << false << 1 << false;
        QTest::newRow("Enter on the Close button")
            << 0 << QStringLiteral("CloseBtn") << int(Qt::Key_Return) << false << 0 << true;
        QTest::newRow("Enter on the Back button")
            << 1 << QStringLiteral("BackBtn") << int(Qt::Key_Return) << false << 0 << false;
        QTest::newRow("keypad Enter on the Back button")
            << 2 << QStringLiteral("BackBtn") << int(Qt::Key_Enter) << false << 1 << false;
        // The rebuild removes the ticked row; had the key reached Next, the page would be 2.
        QTest::newRow("Enter on Refresh rebuilds, Next on")
            << 1 << QStringLiteral("RefreshBtn") << int(Qt::Key_Return) << false << 1 << false;
        QTest::newRow("Enter on Select None, Next on")
            << 1 << QStringLiteral("SelectNoneBtn") << int(Qt::Key_Return) << false << 1 << false;
        // A list, unlike a button or a memo, has no use of its own for Enter here, so the key
        // falls to Next and leads from page 1 to page 2.
        QTest::newRow("Enter in the device list, Next on")
            << 1 << QStringLiteral("ListView") << int(Qt::Key_Return) << false << 2 << false;
        QTest::newRow("Enter in the log, a memo keeps it")
            << 2 << QStringLiteral("Memo1") << int(Qt::Key_Return) << false << 2 << false;
        QTest::newRow("Enter after a successful run closes")
            << 2 << QStringLiteral("CloseBtn") << int(Qt::Key_Return) << true << 2 << true;
        QTest::newRow("Esc in the instructions")
            << 0 << QStringLiteral("ReadmeMemo") << int(Qt::Key_Escape) << false << 0 << true;
        QTest::newRow("Esc in the device list")
            << 1 << QStringLiteral("ListView") << int(Qt::Key_Escape) << false << 1 << true;
        QTest::newRow("Esc on the Back button")
            << 2 << QStringLiteral("BackBtn") << int(Qt::Key_Escape) << false << 2 << true;
    }

    void enterAndEscape()
    {
        QFETCH(int, page);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, finished);
        QFETCH(int, expectedPage);
        QFETCH(bool, closed);

        // The tick keeps Next enabled on the Select Devices page, which the rows with Enter there
        // need.
        DeviceRow::SetChecked(*AddRow(*Form().ListView, false), true);
        ShowPage(page);
        if (finished) {
            // What a successful run leaves: Next and Back hidden, Close the default button.
            Form().NextBtn->hide();
            Form().BackBtn->hide();
            Form().NextBtn->setDefault(false);
            Form().CloseBtn->setDefault(true);
            // Set last, once ShowPage is through, because Next closes the window while this flag
            // is on.
            Access::Finished(Form()) = true;
        }
        // An empty name leaves the focus where the window put it when it was shown.
        if (!focus.isEmpty())
            Control(focus)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

        QCOMPARE(!Form().isVisible(), closed);
        QCOMPARE(Form().PageControl->currentIndex(), expectedPage);
    }

    // Keys are sent to the form itself, not to a control. With Close and Next both disabled,
    // neither Enter nor Esc may do anything; once Close is enabled and made the default, Enter
    // must close the window.
    void enterGivesTheDefaultButtonOnlyWhileItCanBeClicked()
    {
        Form().CloseBtn->setEnabled(false);
        Form().NextBtn->setEnabled(false);
        // A focused memo would keep Enter for itself, so its focus is taken away. The disabled
        // Close button cannot take it on the next line, which leaves the keys to the window.
        Form().ReadmeMemo->clearFocus();
        Form().CloseBtn->setFocus();
        QTest::keyClick(&Form(), Qt::Key_Return);
        QTest::keyClick(&Form(), Qt::Key_Escape);
        QVERIFY(Form().isVisible());
        QCOMPARE(Form().PageControl->currentIndex(), 0);

        // After a successful run Enter closes through the Close button.
        Form().CloseBtn->setEnabled(true);
        Form().NextBtn->hide();
        Form().NextBtn->setDefault(false);
        Form().CloseBtn->setDefault(true);
        QTest::keyClick(&Form(), Qt::Key_Return);
        QVERIFY(!Form().isVisible());
    }

    // Disabled buttons drop out of the round: Back is missing on the first page and Next on the
    // last. On the middle page Back comes after Close, not beside Next.
    void tabOrder_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("order");

        QTest::newRow("readme") << 0
                                << QStringList{QStringLiteral("ReadmeMemo"), QStringLiteral("NextBtn"),
                                               QStringLiteral("CloseBtn")};
        QTest::newRow("select devices") << 1
                                        << QStringList{QStringLiteral("ListView"),     QStringLiteral("RefreshBtn"),
                                                       QStringLiteral("SelectAllBtn"), QStringLiteral("SelectNoneBtn"),
                                                       QStringLiteral("NextBtn"),      QStringLiteral("CloseBtn"),
                                                       QStringLiteral("BackBtn")};
        QTest::newRow("update") << 2
                                << QStringList{QStringLiteral("Memo1"), QStringLiteral("ProgramBtn"),
                                               QStringLiteral("CloseBtn"), QStringLiteral("BackBtn")};
    }

    void tabOrder()
    {
        QFETCH(int, page);
        QFETCH(QStringList, order);

        // Without a tick, Next on page 1 and Program on page 2 would be disabled and missing from
        // the round.
        DeviceRow::SetChecked(*AddRow(*Form().ListView, false), true);
        ShowPage(page);
        Control(order.first())->setFocus();
        QStringList visited;
        for (int i = 0; i < order.size(); ++i) {
            // The name is noted before Tab is pressed, so after as many presses as there are stops
            // the focus must be back on the first. In the memos Tab has to move the focus and not
            // write a tab.
            visited.append(QApplication::focusWidget()->objectName());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, order);
        QCOMPARE(QApplication::focusWidget()->objectName(), order.first());
    }

    void closeButtonEndsTheProgram()
    {
        QTest::mouseClick(Form().CloseBtn, Qt::LeftButton);
        QVERIFY(!Form().isVisible());
    }

    // A close during a run is refused but remembered in CloseRequested. The test ends the run
    // itself by clearing the flag and then asks again; the second request goes through.
    void closeDuringARunWaitsForItsEnd()
    {
        Access::RunActive(Form()) = true;
        Form().close();
        QVERIFY(Form().isVisible());
        QVERIFY(Access::CloseRequested(Form()));
        Access::RunActive(Form()) = false;
        Form().close();
        QVERIFY(!Form().isVisible());
    }
};

QTEST_MAIN(TestAppWizard)
#include "tst_app_wizard.moc"
