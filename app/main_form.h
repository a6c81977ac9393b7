#pragma once
// The one window of the program: a three-page wizard.
// Members are grouped by subsystem; each group's methods are defined in that
// subsystem's folder (devices/, packages/, update/), the rest in app/.

#include "devlibs/device_libs.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <cstdint>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QStyleOptionViewItem;
class TProgramThread;
namespace platform {
class TDeviceNotifier;
}
namespace update_run {
struct TProgressBar;
}

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(const TDeviceLibs& libs, QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- Controls (app/main_form_layout.cpp builds them) ---
    QStackedWidget* PageControl = nullptr; // the wizard's pages; no tabs
    QWidget* ReadmeSheet = nullptr;
    QWidget* SelectDevicesSheet = nullptr;
    QWidget* UpdateSheet = nullptr;
    QFrame* Panel4 = nullptr;
    QLabel* Label5 = nullptr;
    QPlainTextEdit* ReadmeMemo = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label7 = nullptr;
    QTreeWidget* ListView = nullptr;
    QPushButton* RefreshBtn = nullptr;
    QPushButton* SelectAllBtn = nullptr;
    QPushButton* SelectNoneBtn = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* ProgramBtn = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* StatusText = nullptr;
    QProgressBar* ProgressBar1 = nullptr; // the run's progress, beside status, log and tones
    QPlainTextEdit* Memo1 = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* BackBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QList<QIcon> ImageListDevList; // nine 16 x 16 pictures, indices 0 to 8
    QMenu* PopupMenu1 = nullptr;
    QAction* ReadMe1 = nullptr;
    QAction* N1 = nullptr;
    QAction* FlashLEDs1 = nullptr;
    QAction* RefreshAction = nullptr;
    QAction* SelectAllAction = nullptr;
    QAction* SelectNoneAction = nullptr;

    // --- Application shell (app/) ---
    void FormShow();
    long WMDeviceChange();
    void PageControlChange();
    void NextBtnClick();
    void BackBtnClick();
    void CloseBtnClick();
    void ListViewChange();

    // --- Device list (devices/) ---
    void RefreshDeviceList();
    int HardwareTypeToImageIndex(uint32_t hardwareType) const;
    void RefreshBtnClick();
    void ListViewSelectItem(QTreeWidgetItem* Item, bool Selected);
    void SelectAllBtnClick();
    void SelectNoneBtnClick();
    void ListViewDblClick();
    void PopupMenu1Popup();
    void ListViewMouseMove();
    // Called for every cell about to be drawn; SubItem 0 is the caption column.
    void ListViewCustomDrawSubItem(QTreeWidgetItem* Item, int SubItem, QStyleOptionViewItem& option);
    void ListViewClick();
    void ReadMe1Click();
    void FlashLEDs1Click();

    // --- Update run (update/) ---
    void ProgramBtnClick();
    int32_t ProgramNonblocking(TProgramThread* Thread);

    const TDeviceLibs& Libs() const { return m_libs; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;              // Enter: the focused or default button; Esc: Close
    bool eventFilter(QObject* watched, QEvent* event) override; // window shortcuts win over text boxes

private:
    void BuildLayout();
    void ConnectHandlers();
    void CentreOnScreen();
    void ConnectDeviceListHandlers(); // devices/
    void UpdateNextButton();
    void ShowProgramReadiness(); // the Update Firmware page's status and Start Upgrade from the ticks

    // packages/
    QString FindFirmwareFolder(QTreeWidgetItem* row) const;
    QString ReadPackageVersion(const QString& folder) const;
    // As above, and for "currentdir" the version of the tag's family's package in the working directory.
    QString ReadPackageVersion(const QString& folder, const QString& tag) const;
    void OpenReleaseNotes(const QString& folder) const;

    // devices/
    bool ReleaseNotesItemAtCursor(QTreeWidgetItem*& row) const;
    void FlashSelectedLeds();

    // update/
    bool ProgramCheckedRows(bool& powerCycle); // the programming loop; gives the overall success
    void RestartCheckedRows();
    void ShowRunResult(bool success, bool powerCycle);
    void ShowRunProgress(const update_run::TProgressBar& bar);
    void ShowRunError(const QString& message);
    void AppendRunNotice(const QString& line); // a line of its own in the log, between progress texts
    void EndRun();

    TDeviceLibs m_libs;
    std::unique_ptr<platform::TDeviceNotifier> m_deviceNotifier;
    bool m_shown = false;
    bool m_runActive = false;      // an update run is under way
    bool m_closeRequested = false; // the close box was pressed during a run
    bool m_readinessShown = false; // the Update Firmware page shows the ticks' readiness, not a run's result

    bool DoNotUpdateList = false;
    bool Finished = false;
    int32_t iDrvIndex = 0;
    int32_t iRelNotesIndex = 0;

    friend class TMainFormTestAccess;
};

extern TMainForm* MainForm;
