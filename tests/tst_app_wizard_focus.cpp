// Where the keyboard focus lands when a page change or a rule disables or
// hides the control that holds it: on the page's first control (Next where
// that control is a memo that keeps Enter and Next can be clicked), never
// onward to Close or Back, so that the next Enter does not end the program.

#include "app/main_form.h"
#include "devices/device_row.h"
#include "tests/support/fake_bus.h"
#include "tests/support/main_form_access.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

class TestAppWizardFocus : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_oldDir;
    std::unique_ptr<TMainForm> m_form;

    TMainForm& Form() { return *m_form; }

    QTreeWidgetItem* AddRow(bool checked)
    {
        auto* row = new QTreeWidgetItem;
        row->setText(0, QStringLiteral("Device"));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        DeviceRow::SetChecked(*row, checked);
        Form().ListView->addTopLevelItem(row);
        return row;
    }

    // One step as the user takes it: a key on the focused control
    // ("Enter", "Ctrl+A", "F5", "Alt+B", "Alt+N", "Tab"), or "untick" (the
    // first row unticked, as a click on its box does without moving the focus).
    void Step(const QString& step)
    {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus != nullptr, qPrintable(QStringLiteral("no focus before ") + step));
        if (step == QLatin1String("Enter")) {
            QTest::keyClick(focus, Qt::Key_Return);
        } else if (step == QLatin1String("Ctrl+A")) {
            QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        } else if (step == QLatin1String("F5")) {
            QTest::keyClick(focus, Qt::Key_F5);
        } else if (step == QLatin1String("Tab")) {
            QTest::keyClick(focus, Qt::Key_Tab);
        } else if (step.startsWith(QLatin1String("Alt+"))) {
            QTest::keyClick(focus, Qt::Key(Qt::Key_A + (step.back().toLatin1() - 'A')), Qt::AltModifier);
            QTest::qWait(150); // an access key clicks its button a moment later
        } else if (step == QLatin1String("untick")) {
            DeviceRow::SetChecked(*Form().ListView->topLevelItem(0), false);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path())); // no readme: one line on the Readme page
    }

    void cleanupTestCase() { QDir::setCurrent(m_oldDir); }

    void init()
    {
        FakeBus::Reset();
        m_form = std::make_unique<TMainForm>(FakeBus::Libs());
        MainForm = m_form.get();
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup() { m_form.reset(); }

    void focusAfterEachChange_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("focus"); // empty: where the window puts it at start
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("expectedPage");
        QTest::addColumn<QString>("expectedFocus");

        QTest::newRow("start") << 0 << false << "" << QStringList() << 0 << "NextBtn";
        QTest::newRow("Next to Select Devices, nothing ticked: Next goes off")
            << 0 << false << "" << QStringList{"Enter"} << 1 << "ListView";
        QTest::newRow("Next to Select Devices, a row ticked: Next stays on")
            << 0 << true << "" << QStringList{"Enter"} << 1 << "NextBtn";
        QTest::newRow("Next by its access key, nothing ticked")
            << 0 << false << "ReadmeMemo" << QStringList{"Alt+N"} << 1 << "ListView";
        QTest::newRow("Ctrl+A in the list turns Next on")
            << 0 << false << "" << QStringList{"Enter", "Ctrl+A"} << 1 << "ListView";
        QTest::newRow("Enter, Ctrl+A, Enter")
            << 0 << false << "" << QStringList{"Enter", "Ctrl+A", "Enter"} << 2 << "Memo1";
        QTest::newRow("Next button to Update Firmware: Next goes off")
            << 1 << true << "NextBtn" << QStringList{"Enter"} << 2 << "Memo1";
        QTest::newRow("last tick taken away while Next has the focus")
            << 1 << true << "NextBtn" << QStringList{"untick"} << 1 << "ListView";
        QTest::newRow("F5 unticks every row while Next has the focus")
            << 1 << true << "NextBtn" << QStringList{"F5"} << 1 << "ListView";
        QTest::newRow("Back to Readme: Back goes off")
            << 1 << false << "BackBtn" << QStringList{"Enter"} << 0 << "NextBtn";
        QTest::newRow("Back by its access key from the list")
            << 1 << false << "ListView" << QStringList{"Alt+B"} << 0 << "NextBtn";
        QTest::newRow("Back from Update Firmware: Back stays on")
            << 2 << true << "BackBtn" << QStringList{"Enter"} << 1 << "BackBtn";
        QTest::newRow("Back from Update Firmware by its access key, from the log")
            << 2 << true << "Memo1" << QStringList{"Alt+B"} << 1 << "ListView";
        QTest::newRow("Back twice by Enter from Update Firmware")
            << 2 << true << "BackBtn" << QStringList{"Enter", "Enter"} << 0 << "NextBtn";
        // A button reached with Tab keeps the focus and Enter presses it.
        QTest::newRow("Tab from the list, then Enter on Refresh")
            << 1 << true << "ListView" << QStringList{"Tab", "Enter"} << 1 << "RefreshBtn";
    }

    void focusAfterEachChange()
    {
        QFETCH(int, page);
        QFETCH(bool, ticked);
        QFETCH(QString, focus);
        QFETCH(QStringList, steps);
        QFETCH(int, expectedPage);
        QFETCH(QString, expectedFocus);

        AddRow(ticked);
        AddRow(false);
        while (Form().PageControl->currentIndex() < page)
            Form().NextBtnClick();
        if (!focus.isEmpty()) {
            Form().findChild<QWidget*>(focus)->setFocus();
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        }
        for (const QString& step : steps) {
            Step(step);
            if (QTest::currentTestFailed())
                return;
        }

        QVERIFY2(Form().isVisible(), "the window was closed");
        QCOMPARE(Form().PageControl->currentIndex(), expectedPage);
        QVERIFY(QApplication::focusWidget() != nullptr);
        QCOMPARE(QApplication::focusWidget()->objectName(), expectedFocus);
        QVERIFY(QApplication::focusWidget()->isEnabled());
    }
};

QTEST_MAIN(TestAppWizardFocus)
#include "tst_app_wizard_focus.moc"
