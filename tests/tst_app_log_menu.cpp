// The log memo's context menu: "Save Log..." writes exactly the memo's text,
// "Open Log Folder" opens the run records' folder, and neither holds up a run
// that is going on; the wizard's run leaves a record whose log is the memo's.

#include "platform/open_file.h"
#include "platform/state_folder.h"
#include "tests/support/run_record_file.h"
#include "tests/support/update_run_world.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

using run_world::Card;

namespace {

template <typename T> T* TopLevel(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* found = qobject_cast<T*>(widget);
        if (found != nullptr && found->objectName() == name && found->isVisible())
            return found;
    }
    return nullptr;
}

// The memo's text as a saved file holds it.
QByteArray ExpectedBytes(const QString& memoText)
{
    QByteArray bytes = memoText.toUtf8();
#ifdef Q_OS_WIN
    bytes.replace("\n", "\r\n");
#endif
    return bytes;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TstAppLogMenu : public QObject {
    Q_OBJECT
    run_world::TWorld m_world;
    std::unique_ptr<QTemporaryDir> m_state;
    QStringList m_opened;

    TMainForm& Form() { return *m_world.form; }

    bool StartTwoDevices(const QString& extra = {})
    {
        QString error;
        const bool started = m_world.Start(Card("zmely_usb", 0, "11 22", extra) + Card("zmell_usb", 1, "5 6 7", extra),
                                           {"mzentu:11:22", "tarn:5:6:7"}, error);
        if (!started)
            qWarning("%s", qPrintable(error));
        return started;
    }

    // Chooses path in the open save dialog, as the user does.
    static bool ChooseInDialog(const QString& path)
    {
        auto* dialog = TopLevel<QFileDialog>(QStringLiteral("SaveLogDialog"));
        if (dialog == nullptr)
            return false;
        // Typed into the name field, as the user does: a dialog that has the
        // focus does not let selectFile replace what is in it.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr)
            return false;
        name->setText(path);
        QMetaObject::invokeMethod(dialog, "accept"); // what the dialog's Save button does
        return true;
    }

private slots:
    void init()
    {
        m_state = std::make_unique<QTemporaryDir>();
        record_file::UseStateRoot(m_state->path());
        platform::SetOpenFileHandler([this](const QString& path) {
            m_opened << path;
            return true;
        });
    }

    void cleanup()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMenu*>(widget) || qobject_cast<QFileDialog*>(widget) ||
                qobject_cast<QMessageBox*>(widget))
                widget->close();
        }
        m_world.Stop();
        platform::SetOpenFileHandler({});
        m_opened.clear();
        m_state.reset();
    }

    void menuHoldsTheEntries()
    {
        QVERIFY(StartTwoDevices());
        emit Form().Memo1->customContextMenuRequested(QPoint(5, 5));
        auto* menu = TopLevel<QMenu>(QStringLiteral("LogMenu"));
        QVERIFY(menu != nullptr);
        QStringList names;
        QStringList texts;
        for (QAction* action : menu->actions()) {
            names << action->objectName();
            texts << action->text();
        }
        QVERIFY2(names.contains(QStringLiteral("SaveLog1")), qPrintable(texts.join(QLatin1Char(','))));
        QVERIFY(texts.contains(QStringLiteral("&Save Log...")));
        QVERIFY(texts.contains(QStringLiteral("Open Log &Folder")));
        QVERIFY(texts.filter(QStringLiteral("Copy")).size() == 1); // the memo's own entries stay
    }

    void saveLog_data()
    {
        QTest::addColumn<QString>("typed"); // the user's own text in the memo before a run
        QTest::addColumn<bool>("run");
        QTest::addColumn<QString>("name"); // typed into the dialog
        QTest::addColumn<QString>("file"); // the file saved
        const QString saved = QStringLiteral("saved.log");
        QTest::newRow("after a run") << QString() << true << saved << saved;
        QTest::newRow("the user's text, not ASCII, and a run")
            << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac\n\nno line end") << true << saved << saved;
        QTest::newRow("empty memo") << QString() << false << saved << saved;
        QTest::newRow("a name without a suffix gets .log") << QStringLiteral("line") << false << "saved" << saved;
    }

    // The file holds the memo's text byte for byte, in UTF-8 with the platform's line ends.
    void saveLog()
    {
        QFETCH(QString, typed);
        QFETCH(bool, run);
        QFETCH(QString, name);
        QFETCH(QString, file);
        QVERIFY(StartTwoDevices());
        Form().Memo1->setPlainText(typed);
        if (run) {
            m_world.TickAndGoToUpdatePage({0, 1});
            Form().ProgramBtnClick();
        }
        const QString path = m_world.dir->filePath(file);
        Form().SaveLog1Click();
        QVERIFY(ChooseInDialog(m_world.dir->filePath(name)));
        QCOMPARE(QDir(m_world.dir->path()).entryList({QStringLiteral("saved*")}), QStringList{file});
        QVERIFY(!Form().Memo1->toPlainText().isEmpty() || !run);
        QCOMPARE(FileBytes(path), ExpectedBytes(Form().Memo1->toPlainText()));
    }

    void saveLogFails()
    {
        QVERIFY(StartTwoDevices());
        Form().Memo1->setPlainText(QStringLiteral("line"));
        Form().SaveLog1Click();
        QVERIFY(ChooseInDialog(m_world.dir->filePath(QStringLiteral("missing/saved.log"))));
        auto* box = TopLevel<QMessageBox>(QStringLiteral("LogMenuProblem"));
        QVERIFY(box != nullptr);
        QVERIFY2(box->text().startsWith(QStringLiteral("The log could not be saved: ")), qPrintable(box->text()));
    }

    // The dialog and the menu stay open while the run goes on to its end: the
    // run's result is as without them, and the save then takes the whole log.
    void usableDuringARun()
    {
        QVERIFY(StartTwoDevices(QStringLiteral("program_ms = 300")));
        m_world.TickAndGoToUpdatePage({0, 1});
        bool opened = false;
        bool menuShown = false;
        QTimer::singleShot(0, &Form(), [this, &opened, &menuShown] {
            emit Form().Memo1->customContextMenuRequested(QPoint(5, 5));
            menuShown = TopLevel<QMenu>(QStringLiteral("LogMenu")) != nullptr;
            Form().SaveLog1Click();
            Form().OpenLogFolder1Click();
            opened = TMainFormTestAccess::RunActive(Form());
        });
        Form().ProgramBtnClick();
        QVERIFY(opened);
        QCOMPARE(Form().StatusText->text(), QStringLiteral("Success!"));
        QCOMPARE(m_world.tones.join(QLatin1Char(' ')), run_world::kSuccessTones);
        QVERIFY(menuShown);
        QCOMPARE(m_opened, QStringList{QDir::toNativeSeparators(platform::RunRecordsFolder())});
        const QString path = m_world.dir->filePath(QStringLiteral("during.log"));
        QVERIFY(ChooseInDialog(path));
        auto* box = TopLevel<QMessageBox>(QStringLiteral("LogMenuProblem"));
        QVERIFY2(box == nullptr, qPrintable(box != nullptr ? box->text() : QString()));
        QCOMPARE(FileBytes(path), ExpectedBytes(Form().Memo1->toPlainText()));
        QVERIFY(Form().Memo1->toPlainText().contains(QStringLiteral("Device 1 now runs firmware 7.7.7")));
    }

    void openLogFolder_data()
    {
        QTest::addColumn<bool>("fileInTheWay");
        QTest::newRow("made when missing") << false;
        QTest::newRow("a file in place of the folder") << true;
    }

    void openLogFolder()
    {
        QFETCH(bool, fileInTheWay);
        QVERIFY(StartTwoDevices());
        const QString folder = platform::RunRecordsFolder();
        if (fileInTheWay) {
            QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Form().OpenLogFolder1Click();
        if (fileInTheWay) {
            QVERIFY(m_opened.isEmpty());
            auto* box = TopLevel<QMessageBox>(QStringLiteral("LogMenuProblem"));
            QVERIFY(box != nullptr);
            QVERIFY2(box->text().contains(QStringLiteral("a file is in place of the folder")), qPrintable(box->text()));
        } else {
            QCOMPARE(m_opened, QStringList{QDir::toNativeSeparators(folder)});
            QVERIFY(QFileInfo(folder).isDir());
        }
    }

    // No program to open folders with (no file manager installed): a box that
    // is not modal names the folder in text that can be selected and copied;
    // a second click brings the same box to the front.
    void openLogFolderWithoutAProgram()
    {
        QVERIFY(StartTwoDevices());
        platform::SetOpenFileHandler([this](const QString& path) {
            m_opened << path;
            return false;
        });
        const QString folder = QDir::toNativeSeparators(platform::RunRecordsFolder());

        Form().OpenLogFolder1Click();
        Form().OpenLogFolder1Click();

        QCOMPARE(m_opened, QStringList({folder, folder}));
        QList<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box != nullptr && box->isVisible())
                boxes << box;
        }
        QCOMPARE(boxes.size(), 1);
        QMessageBox* box = boxes.first();
        QCOMPARE(box->objectName(), QStringLiteral("LogFolderByHand"));
        QVERIFY2(box->text().endsWith(QLatin1Char('\n') + folder), qPrintable(box->text()));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QVERIFY(box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(box->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(Form().isEnabled());
    }

    // The wizard's run: the record's log is the memo's lines, and its rows
    // are the list's.
    void recordOfAWizardRun()
    {
        QVERIFY(StartTwoDevices());
        m_world.TickAndGoToUpdatePage({0, 1});
        const QString firstName = m_world.Row(0).text(0);
        const QString secondName = m_world.Row(1).text(0);
        Form().ProgramBtnClick();
        const QStringList records = record_file::Records(platform::RunRecordsFolder());
        QCOMPARE(records.size(), 1);
        const record_file::TRecord record =
            record_file::Read(QDir(platform::RunRecordsFolder()).filePath(records.first()));
        // The check's lines come after the run: the record has them after its end.
        QStringList log = m_world.LogLines();
        QCOMPARE(log.removeAll(QStringLiteral("Device 100000 now runs firmware 7.7.7.")) +
                     log.removeAll(QStringLiteral("Device 100011 now runs firmware 7.7.7.")),
                 2);
        QCOMPARE(record.log, log);
        QVERIFY(record.log.size() > 10);
        QCOMPARE(
            record.header.mid(4, 3),
            QStringList(
                {"Selected devices:",
                 QStringLiteral("  1. %1, serial 100000, firmware 1.0.0, package 7.7.7 in mzentu").arg(firstName),
                 QStringLiteral("  2. %1, serial 100011, firmware 1.0.0, package 7.7.7 in tarn").arg(secondName)}));
        QVERIFY(record.results.contains(QStringLiteral("Result: Success!")));
        QCOMPARE(record_file::History(platform::RunRecordsFolder()).size(), 2);
#ifdef Q_OS_WIN
        // Windows line ends throughout, in the Windows folder.
        QVERIFY(platform::RunRecordsFolder().endsWith(QLatin1String("/Quorin/zentuflash/runs")));
        QCOMPARE(record.bytes.count("\r\n"), record.bytes.count('\n'));
#else
        QVERIFY(!record.bytes.contains('\r'));
#endif
    }
};

QTEST_MAIN(TstAppLogMenu)
#include "tst_app_log_menu.moc"
