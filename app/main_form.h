#pragma once
// The one window of the program: a three-page wizard. Every member is defined
// in app/; each group below names its file. The rooms below app/ know nothing
// of the window: its methods read the controls, call their plain functions
// and write the controls back.

#include "devlibs/device_libs.h"
#include "update/confirm_outcome.h"

#include <QDateTime>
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
class QPoint;
class QProgressBar;
class QPushButton;
class QSessionManager; // NOLINT(cppcoreguidelines-virtual-class-destructor): Qt destroys its own
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QStyleOptionViewItem;
class TMemoLog;
class TRunAttention;
class TProgramThread;
namespace platform {
class TDeviceNotifier;
}
namespace update {
struct TProgressBar;
}
class QTimer;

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

    // --- Wizard: first show, device notices, pages, Next/Back/Close (app/wizard.cpp) ---
    void FormShow();
    long WMDeviceChange();
    void PageControlChange();
    void NextBtnClick();
    void BackBtnClick();
    void CloseBtnClick();
    void ListViewChange();

    // --- Select Devices page: list rebuild, list input, ticks, LEDs, release
    // notes (app/main_form_select_devices.cpp) ---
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

    // --- Update Firmware page: the run's handler and the wait while a device
    // is programmed (app/main_form_update.cpp) ---
    void ProgramBtnClick();
    int32_t ProgramNonblocking(TProgramThread* Thread);

    // --- The log memo's context menu (app/main_form_log_menu.cpp) ---
    void Memo1ContextPopup(const QPoint& pos);
    void SaveLog1Click();       // a file dialog; writes the memo's text there
    void OpenLogFolder1Click(); // the run records' folder in the file manager

    const TDeviceLibs& Libs() const { return m_libs; }

protected:
    // --- Window set-up, keys, close (app/main_form.cpp) ---
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;              // Enter: the focused or default button; Esc: Close
    bool eventFilter(QObject* watched, QEvent* event) override; // window shortcuts win over text boxes

private:
    // app/main_form.cpp
    void ConnectHandlers();
    void CentreOnScreen();

    // app/main_form_layout.cpp: one builder per sheet, then the navigation
    // panel, then the actions with the tab order.
    void BuildLayout();
    void BuildReadmeSheet();
    void BuildSelectDevicesSheet();
    void BuildUpdateSheet();
    void BuildNavigationPanel();
    void BuildActions();

    // app/wizard.cpp
    void UpdateNextButton();
    // After a change that may have disabled or hidden the control that had
    // the focus (focused): the focus goes to the page's first control.
    void KeepFocusUsable(QWidget* focused);
    void FocusPageStart();
    void ShowProgramReadiness(); // the Update Firmware page's status and Start Upgrade from the ticks

    // app/main_form_select_devices.cpp
    void ConnectDeviceListHandlers();
    QString FindFirmwareFolder(QTreeWidgetItem* row) const;
    QString ReadPackageVersion(const QString& folder) const;
    void OpenReleaseNotes(const QString& folder) const;
    bool ReleaseNotesItemAtCursor(QTreeWidgetItem*& row) const;
    void FlashSelectedLeds();

    // app/main_form_log_menu.cpp
    void ConnectLogMenu();

    // app/main_form_update.cpp
    class TRunAdapter; // the list's rows and this window as the run sees them
    void ShowRunProgress(const update::TProgressBar& bar);
    void ShowRunSucceeded(bool powerCycle);
    void ShowPowerCycleNotice();
    void EndRun();

    // app/main_form_confirm.cpp: the check after the run, from the list
    // rebuilds that follow it, and the pending power cycles of earlier runs.
    void StartConfirmation(const QList<update::TConfirmTarget>& targets, const QString& recordPath);
    void ConfirmFromListing(const QList<devices::TListedDevice>& listing);
    void ConfirmDeadline();
    void ShowConfirmDecision(const update::TConfirmDecision& decision);
    void ResolvePendingPowerCycles(const QList<devices::TListedDevice>& listing);
#if QT_CONFIG(sessionmanager)
    // The session manager asks before a logout or shutdown.
    void CommitDataRequest(QSessionManager& manager);
#endif

    TDeviceLibs m_libs;
    std::unique_ptr<platform::TDeviceNotifier> m_deviceNotifier;
    std::unique_ptr<TMemoLog> m_log;      // Memo1 as the relay's log sink
    TRunAttention* m_attention = nullptr; // the run on the taskbar; the window's child, made at the first run
    bool m_shown = false;
    bool m_runActive = false;      // an update run is under way
    bool m_closeRequested = false; // the close box was pressed during a run
    QDateTime m_closeRequestedAt;  // when it was first pressed (UTC)
    bool m_readinessShown = false; // the Update Firmware page shows the ticks' readiness, not a run's result
    struct TRunButtons {
        bool back = false;
        bool program = false;
    };
    TRunButtons m_buttonsBeforeRun;                        // Back and Start Upgrade as the run found them
    bool m_programmingReached = false;                     // a device of the run reached its programming call
    std::unique_ptr<update::TConfirmWatch> m_confirmWatch; // the devices of the last run not decided yet
    QString m_confirmRecord;                               // that run's record
    QTimer* m_confirmDeadline = nullptr;                   // the window's child, made at the first check
    int m_confirmTimeoutMs = update::kConfirmTimeoutMs;
    bool m_pendingResolved = false; // the first list looked at the pending power cycles

    bool DoNotUpdateList = false;
    bool Finished = false;
    int32_t iDrvIndex = 0;
    int32_t iRelNotesIndex = 0;

    friend class TMainFormTestAccess;
};

extern TMainForm* MainForm;

// A logout or shutdown while devices are programmed would cut a device off in
// the middle of its programming: refused where the session manager lets the
// program interact, as the Windows side refuses it. Manager: QSessionManager
// or anything with its allowsInteraction() and cancel().
template <typename Manager> void AnswerSessionEnd(bool runActive, Manager& manager)
{
    if (runActive && manager.allowsInteraction())
        manager.cancel();
}
