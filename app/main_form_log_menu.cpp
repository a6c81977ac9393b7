// The log memo's context menu: the memo's own entries, then "Save Log..." and
// "Open Log Folder". Both work during a run without holding it up: the menu,
// the file dialog and any message are opened without a loop of their own, so
// the run's wait goes on serving its worker meanwhile.

#include "app/main_form.h"

#include "platform/open_file.h"
#include "platform/state_folder.h"
#include "update/record_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>

namespace {

void ShowProblem(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, parent->windowTitle(), text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("LogMenuProblem"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Where the run records are, for the user to go there by hand when the system
// cannot open the folder (no file manager installed). Not modal: the user
// keeps the wizard while looking for the folder, and the text can be copied.
void ShowFolderByHand(QWidget* parent, const QString& folder)
{
    const QString name = QStringLiteral("LogFolderByHand");
    if (auto* shown = parent->findChild<QMessageBox*>(name)) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, parent->windowTitle(),
                                QCoreApplication::translate("TMainForm",
                                                            "The log folder could not be opened: the system has no "
                                                            "program to show folders with. The run records are in "
                                                            "this folder:\n\n%1")
                                    .arg(folder),
                                QMessageBox::Ok, parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace

void TMainForm::ConnectLogMenu()
{
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this, &TMainForm::Memo1ContextPopup);
}

void TMainForm::Memo1ContextPopup(const QPoint& pos)
{
    QMenu* menu = Memo1->createStandardContextMenu(pos);
    menu->setObjectName(QStringLiteral("LogMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(tr("&Save Log..."), this, &TMainForm::SaveLog1Click)->setObjectName(QStringLiteral("SaveLog1"));
    menu->addAction(tr("Open Log &Folder"), this, &TMainForm::OpenLogFolder1Click)
        ->setObjectName(QStringLiteral("OpenLogFolder1"));
    menu->popup(Memo1->viewport()->mapToGlobal(pos));
}

void TMainForm::SaveLog1Click()
{
    auto* dialog = new QFileDialog(this, tr("Save Log"), QDir::homePath(),
                                   tr("Log files (*.log);;Text files (*.txt);;All files (*)"));
    dialog->setObjectName(QStringLiteral("SaveLogDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("log"));
    dialog->selectFile(QStringLiteral("zentuflash-log.log"));
    // The text as the memo shows it when the user has chosen the file.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        QString reason;
        if (!update::SaveLogText(path, Memo1->toPlainText(), reason))
            ShowProblem(this, tr("The log could not be saved: %1.").arg(reason));
    });
    dialog->open();
}

void TMainForm::OpenLogFolder1Click()
{
    const QString folder = platform::RunRecordsFolder();
    QString reason;
    if (!update::MakeFolder(folder, reason)) {
        ShowProblem(this, tr("The log folder cannot be opened: %1.").arg(reason));
        return;
    }
    const QString shown = QDir::toNativeSeparators(folder);
    if (!platform::OpenWithAssociatedProgram(shown))
        ShowFolderByHand(this, shown);
}
