// The window as assistive technology and the keyboard see it: every control
// that shows is named and has a role, what changes during a run is announced,
// Tab visits the controls in the window's order, and every command can be
// given without the mouse.

#include "app/main_form.h"
#include "devices/device_row.h"
#include "platform/beep.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/update_run_world.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Identities 1 and 2 0 0, the simulator's defaults for cards 0 and 1.
const char kTwoDevices[] = R"(
[card]
name = Quorin USB/2 Talvex
driver = zmely_usb
serial = 123456
firmware = 3.5.1234
program_ms = 60
program_blocks = 3

[card]
name = Quorin PCIe/1
driver = zmell_pci
serial = 200001
program_ms = 60
program_blocks = 3
)";

// Roles of controls a user reads or works with; containers need no name.
bool IsControlRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::StaticText:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ProgressBar:
    case QAccessible::PageTab: return true;
    default: return false;
    }
}

// Every interface below root, depth first, root included.
void Walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit)
{
    visit(root);
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* child = root->child(i))
            Walk(child, visit);
    }
}

QAccessibleInterface* Find(QWidget* window, const QObject* object)
{
    QAccessibleInterface* found = nullptr;
    Walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* iface) {
        if (iface->object() == object)
            found = iface;
    });
    return found;
}

// The names of the interfaces that stand in relation to iface.
QStringList Related(QAccessibleInterface* iface, QAccessible::Relation relation)
{
    QStringList names;
    for (const auto& [other, kind] : iface->relations(relation))
        names << other->text(QAccessible::Name);
    return names;
}

QString Describe(QAccessibleInterface* iface)
{
    const QObject* object = iface->object();
    return QStringLiteral("%1 (%2, role %3)")
        .arg(object ? object->objectName() : QStringLiteral("?"),
             object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("no object"))
        .arg(int(iface->role()));
}

// Tab can land on a widget that takes the focus by Tab, shows and is enabled.
bool TabReaches(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled();
}

// What a press of the menu key does: the platform sends the window a keyboard
// context-menu request ahead of the key (the offscreen platform sends none, so
// it is sent here as Windows and X11 would), which goes to the focused control.
void PressMenuKey(QWidget* focus)
{
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QCoreApplication::sendEvent(focus->window()->windowHandle(), &request);
    QTest::keyClick(focus, Qt::Key_Menu);
}

} // namespace

class TestAppAccessibility : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_oldDir;
    std::unique_ptr<TMainForm> m_form;

    TMainForm& Form() { return *m_form; }
    QWidget* Control(const QString& name) { return Form().findChild<QWidget*>(name); }
    void ShowPage(int page)
    {
        while (Form().PageControl->currentIndex() < page)
            Form().NextBtnClick();
    }
    void TickFirstRow()
    {
        QVERIFY(Form().ListView->topLevelItemCount() > 0);
        DeviceRow::SetChecked(*Form().ListView->topLevelItem(0), true);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QFile readme(QStringLiteral("readme.txt"));
        QVERIFY(readme.open(QIODevice::WriteOnly));
        readme.write("Connect the devices, then press Next.\r\n");
        // Packages for both devices, so that a run programs them.
        QVERIFY(run_world::WritePackage(m_dir.path(), QStringLiteral(".:1:0")));
        QVERIFY(run_world::WritePackage(m_dir.path(), QStringLiteral("tarn:2:0:0")));
        platform::SetBeepRecorder([](uint32_t, uint32_t) {});
    }

    void cleanupTestCase()
    {
        platform::SetBeepRecorder({});
        QDir::setCurrent(m_oldDir);
    }

    void init()
    {
        QVERIFY2(SimFixture::Reset(QString::fromLatin1(kTwoDevices)), qPrintable(SimFixture::LastError()));
        m_form = std::make_unique<TMainForm>(SimFixture::Libs());
        MainForm = m_form.get();
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QCOMPARE(Form().ListView->topLevelItemCount(), 2);
    }

    void cleanup()
    {
        m_form.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void everyVisibleControlHasANameAndARole_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("readme") << 0;
        QTest::newRow("select devices") << 1;
        QTest::newRow("update") << 2;
    }

    void everyVisibleControlHasANameAndARole()
    {
        QFETCH(int, page);

        TickFirstRow();
        ShowPage(page);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&Form());
        QVERIFY(window);
        QStringList faults;
        int controls = 0;
        Walk(window, [&](QAccessibleInterface* iface) {
            // Rows and cells of the list come from the devices; the list itself is checked.
            if (!qobject_cast<QWidget*>(iface->object()) || iface->state().invisible)
                return;
            if (iface->role() == QAccessible::NoRole)
                faults.append(Describe(iface) + QStringLiteral(": no role"));
            if (!IsControlRole(iface->role()))
                return;
            ++controls;
            if (iface->text(QAccessible::Name).isEmpty() && iface->text(QAccessible::Value).isEmpty())
                faults.append(Describe(iface) + QStringLiteral(": no name"));
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QVERIFY(controls >= 5);
    }

    void controlsAreNamedAsShown_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");

        const int button = QAccessible::PushButton;
        QTest::newRow("Next") << 0 << QStringLiteral("NextBtn") << button << QStringLiteral("Next >>");
        QTest::newRow("Back") << 1 << QStringLiteral("BackBtn") << button << QStringLiteral("<< Back");
        QTest::newRow("Close") << 0 << QStringLiteral("CloseBtn") << button << QStringLiteral("Close");
        QTest::newRow("Refresh") << 1 << QStringLiteral("RefreshBtn") << button << QStringLiteral("Refresh");
        QTest::newRow("Select All") << 1 << QStringLiteral("SelectAllBtn") << button << QStringLiteral("Select All");
        QTest::newRow("Select None") << 1 << QStringLiteral("SelectNoneBtn") << button << QStringLiteral("Select None");
        QTest::newRow("Start Upgrade") << 2 << QStringLiteral("ProgramBtn") << button
                                       << QStringLiteral("Start Upgrade");
        QTest::newRow("instructions") << 0 << QStringLiteral("ReadmeMemo") << int(QAccessible::EditableText)
                                      << QStringLiteral("Instructions");
        QTest::newRow("device list") << 1 << QStringLiteral("ListView") << int(QAccessible::Tree)
                                     << QStringLiteral("Devices");
        QTest::newRow("log") << 2 << QStringLiteral("Memo1") << int(QAccessible::EditableText) << QStringLiteral("Log");
        // The status is called what it shows; its caption is read with it (statusIsReadWithItsCaption).
        QTest::newRow("status") << 2 << QStringLiteral("StatusText") << int(QAccessible::StaticText)
                                << QStringLiteral("Ready to start programming...");
        QTest::newRow("progress") << 2 << QStringLiteral("ProgressBar1") << int(QAccessible::ProgressBar)
                                  << QStringLiteral("Progress");
    }

    void controlsAreNamedAsShown()
    {
        QFETCH(int, page);
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);

        TickFirstRow();
        ShowPage(page);
        QWidget* widget = Control(control);
        QVERIFY(widget);
        // Found from the window down, as a screen reader finds it.
        QAccessibleInterface* found = Find(&Form(), widget);
        QVERIFY(found);
        QVERIFY(!found->state().invisible);
        QCOMPARE(int(found->role()), role);
        QCOMPARE(found->text(QAccessible::Name), name);
    }

    // A reader says the caption, then the status: "Status: Ready to start programming...".
    void statusIsReadWithItsCaption()
    {
        TickFirstRow();
        ShowPage(2);
        QAccessibleInterface* status = Find(&Form(), Form().StatusText);
        QAccessibleInterface* caption = Find(&Form(), Form().Label3);
        QVERIFY(status && caption);
        QCOMPARE(Related(status, QAccessible::Label), QStringList{QStringLiteral("Status:")});
        QCOMPARE(Related(caption, QAccessible::Labelled), QStringList{QStringLiteral("Ready to start programming...")});
    }

    // While devices are programmed and after the run, a reader gets the status
    // and the bar as they are then. (That each change is announced is seen on
    // the real accessibility bus: tst_system_screen_reader.)
    void statusAndBarReadDuringTheRun()
    {
        for (int row = 0; row < 2; ++row)
            DeviceRow::SetChecked(*Form().ListView->topLevelItem(row), true);
        ShowPage(2);
        QAccessibleInterface* status = Find(&Form(), Form().StatusText);
        QAccessibleInterface* bar = Find(&Form(), Form().ProgressBar1);
        QVERIFY(status && bar && bar->valueInterface());
        const auto read = [&] {
            return QStringLiteral("%1 | %2/%3 %4")
                .arg(status->text(QAccessible::Name), bar->valueInterface()->currentValue().toString(),
                     bar->valueInterface()->maximumValue().toString(), bar->text(QAccessible::Description))
                .trimmed();
        };
        QCOMPARE(read(), QStringLiteral("Ready to start programming... | 0/1"));
        QStringList seen;
        connect(Form().Memo1, &QPlainTextEdit::textChanged, this, [&] {
            // The run's own lines; the check's lines come after it.
            if (!TMainFormTestAccess::DoNotUpdateList(Form()))
                return;
            if (seen.isEmpty() || seen.last() != read())
                seen << read();
        });
        Form().ProgramBtnClick();

        QCOMPARE(seen, (QStringList{"Programming device 0... | 0/2 Device 1 of 2",
                                    "Programming device 1... | 1/2 Device 2 of 2"}));
        QCOMPARE(read(), QStringLiteral("Success! | 2/2 Device 2 of 2"));
    }

    void tabOrderIsTheWindowsOrder()
    {
        // The whole chain, hidden pages included, starting at the navigation panel.
        const QStringList expected = {QStringLiteral("NextBtn"),      QStringLiteral("CloseBtn"),
                                      QStringLiteral("BackBtn"),      QStringLiteral("ReadmeMemo"),
                                      QStringLiteral("ListView"),     QStringLiteral("RefreshBtn"),
                                      QStringLiteral("SelectAllBtn"), QStringLiteral("SelectNoneBtn"),
                                      QStringLiteral("Memo1"),        QStringLiteral("ProgramBtn")};
        QStringList chain;
        QWidget* widget = Form().NextBtn;
        do {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->window() == &Form())
                chain.append(widget->objectName());
            widget = widget->nextInFocusChain();
        } while (widget != Form().NextBtn);
        QCOMPARE(chain, expected);
    }

    void tabOrderOnEachPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("order");

        // Back is off on the first page and Next on the last.
        QTest::newRow("readme") << 0
                                << QStringList{QStringLiteral("NextBtn"), QStringLiteral("CloseBtn"),
                                               QStringLiteral("ReadmeMemo")};
        QTest::newRow("select devices") << 1
                                        << QStringList{QStringLiteral("NextBtn"),      QStringLiteral("CloseBtn"),
                                                       QStringLiteral("BackBtn"),      QStringLiteral("ListView"),
                                                       QStringLiteral("RefreshBtn"),   QStringLiteral("SelectAllBtn"),
                                                       QStringLiteral("SelectNoneBtn")};
        QTest::newRow("update") << 2
                                << QStringList{QStringLiteral("CloseBtn"), QStringLiteral("BackBtn"),
                                               QStringLiteral("Memo1"), QStringLiteral("ProgramBtn")};
    }

    void tabOrderOnEachPage()
    {
        QFETCH(int, page);
        QFETCH(QStringList, order);

        TickFirstRow();
        ShowPage(page);
        QStringList chain;
        QWidget* widget = Form().NextBtn;
        do {
            if (TabReaches(widget))
                chain.append(widget->objectName());
            widget = widget->nextInFocusChain();
        } while (widget != Form().NextBtn);
        QCOMPARE(chain, order);
    }

    void everyCommandHasAKey_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("command"); // the button or action that must act, once

        const int none = Qt::NoModifier;
        const int alt = Qt::AltModifier;
        const QString memo = QStringLiteral("ReadmeMemo");
        const QString list = QStringLiteral("ListView");
        const QString log = QStringLiteral("Memo1");
        const QString next = QStringLiteral("NextBtn");
        QTest::newRow("Next: Enter") << 0 << next << int(Qt::Key_Return) << none << next;
        QTest::newRow("Next: Enter in the list") << 1 << list << int(Qt::Key_Return) << none << next;
        QTest::newRow("Next: Alt+N") << 0 << memo << int(Qt::Key_N) << alt << next;
        QTest::newRow("Next: Alt+N in the list") << 1 << list << int(Qt::Key_N) << alt << next;
        QTest::newRow("Back: Alt+B") << 1 << list << int(Qt::Key_B) << alt << QStringLiteral("BackBtn");
        QTest::newRow("Back: Alt+B in the log") << 2 << log << int(Qt::Key_B) << alt << QStringLiteral("BackBtn");
        QTest::newRow("Close: Esc") << 0 << memo << int(Qt::Key_Escape) << none << QStringLiteral("CloseBtn");
        QTest::newRow("Close: Esc in the log") << 2 << log << int(Qt::Key_Escape) << none << QStringLiteral("CloseBtn");
        QTest::newRow("Refresh: F5") << 1 << list << int(Qt::Key_F5) << none << QStringLiteral("RefreshAction");
        QTest::newRow("Refresh: Alt+R") << 1 << list << int(Qt::Key_R) << alt << QStringLiteral("RefreshAction");
        QTest::newRow("Select All: Ctrl+A")
            << 1 << list << int(Qt::Key_A) << int(Qt::ControlModifier) << QStringLiteral("SelectAllAction");
        QTest::newRow("Select All: Alt+A") << 1 << list << int(Qt::Key_A) << alt << QStringLiteral("SelectAllAction");
        QTest::newRow("Select None: Alt+O") << 1 << list << int(Qt::Key_O) << alt << QStringLiteral("SelectNoneAction");
        QTest::newRow("Start Upgrade: Alt+S") << 2 << log << int(Qt::Key_S) << alt << QStringLiteral("ProgramBtn");
    }

    void everyCommandHasAKey()
    {
        QFETCH(int, page);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, command);

        // An update run would end in its modal notice; here only the way of the key counts.
        disconnect(Form().ProgramBtn, &QPushButton::clicked, &Form(), nullptr);
        TickFirstRow();
        ShowPage(page);
        QObject* target = Form().findChild<QObject*>(command);
        QVERIFY(target);
        std::unique_ptr<QSignalSpy> acted;
        if (auto* action = qobject_cast<QAction*>(target))
            acted = std::make_unique<QSignalSpy>(action, &QAction::triggered);
        else
            acted = std::make_unique<QSignalSpy>(qobject_cast<QPushButton*>(target), &QPushButton::clicked);
        QWidget* focused = Control(focus);
        QVERIFY(focused);
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), focused);

        QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        // A mnemonic clicks its button a moment later, as a click would show.
        QTRY_COMPARE(acted->count(), 1);
    }

    void menuKeyOpensThePopupMenu()
    {
        ShowPage(1);
        QTreeWidgetItem* row = Form().ListView->topLevelItem(1);
        Form().ListView->setCurrentItem(row);
        QVERIFY(row->isSelected());
        Form().ListView->setFocus();

        // The menu may run its own loop (exec) or stay open (popup): either way
        // it is seen and closed from here.
        bool opened = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (QApplication::activePopupWidget() == Form().PopupMenu1) {
                opened = true;
                Form().PopupMenu1->close();
            }
        });
        watch.start(10);
        PressMenuKey(Form().ListView);
        QTRY_VERIFY_WITH_TIMEOUT(opened, 2000);
        QVERIFY(Form().isVisible());
    }
};

QTEST_MAIN(TestAppAccessibility)
#include "tst_app_accessibility.moc"
