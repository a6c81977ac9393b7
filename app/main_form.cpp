// The window's set-up, its keys and its close.

#include "app/main_form.h"

#include "app/memo_log.h"
#include "platform/device_notifier.h"
#include "update/log_relay.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QWindow>

TMainForm* MainForm = nullptr;

namespace {

// The key press as a shortcut, keypad keys counted as the main keys.
QKeySequence PressedKeys(const QKeyEvent& event)
{
    return QKeySequence(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())));
}

// After a successful run CloseBtn is the default button and NextBtn is hidden.
QPushButton* ShownDefaultButton(const QWidget& window)
{
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

TMainForm::TMainForm(const TDeviceLibs& libs, QWidget* parent) : QWidget(parent), m_libs(libs)
{
    BuildLayout();
    ConnectHandlers();
    ConnectDeviceListHandlers();
    ConnectLogMenu();
    // Every control of the window hands the window's shortcuts over to it.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    m_deviceNotifier = std::make_unique<platform::TDeviceNotifier>(this, [this] { WMDeviceChange(); });
#if QT_CONFIG(sessionmanager)
    // Direct: the manager is only valid while the signal is emitted.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TMainForm::CommitDataRequest, Qt::DirectConnection);
#endif
    // The relay's text goes to the log memo of this window.
    m_log = std::make_unique<TMemoLog>(*Memo1);
    update::SetLogSink(m_log.get());
}

TMainForm::~TMainForm()
{
    m_deviceNotifier.reset();
    if (update::LogSink() == m_log.get())
        update::SetLogSink(nullptr);
    // The controls outlive this destructor a little (QWidget deletes them), and
    // emptying the list or the pages on the way must not call back into a
    // window that is half gone.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::ConnectHandlers()
{
    connect(PageControl, &QStackedWidget::currentChanged, this, &TMainForm::PageControlChange);
    connect(NextBtn, &QPushButton::clicked, this, &TMainForm::NextBtnClick);
    connect(BackBtn, &QPushButton::clicked, this, &TMainForm::BackBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TMainForm::CloseBtnClick);
    connect(ProgramBtn, &QPushButton::clicked, this, &TMainForm::ProgramBtnClick);
    connect(RefreshAction, &QAction::triggered, this, &TMainForm::RefreshBtnClick);
    connect(SelectAllAction, &QAction::triggered, this, &TMainForm::SelectAllBtnClick);
    connect(SelectNoneAction, &QAction::triggered, this, &TMainForm::SelectNoneBtnClick);
    // A row's text, picture or check box changed, or rows came or went.
    connect(ListView, &QTreeWidget::itemChanged, this, &TMainForm::ListViewChange);
    QAbstractItemModel* rows = ListView->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &TMainForm::ListViewChange);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &TMainForm::ListViewChange);
    connect(rows, &QAbstractItemModel::modelReset, this, &TMainForm::ListViewChange);
}

void TMainForm::showEvent(QShowEvent* event)
{
    // The show event comes before the window is visible, so the first device
    // enumeration is done before the user sees the window.
    if (!m_shown) {
        m_shown = true;
        CentreOnScreen();
        FormShow();
        // The keyboard starts on the default button, so Enter gives Next at once.
        NextBtn->setFocus();
    }
    QWidget::showEvent(event);
}

void TMainForm::CentreOnScreen()
{
    // The frame, title bar included, is centred on the work area; move() places
    // the frame. Where the frame is not known yet it counts as none.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize frameSize = size().grownBy(frame);
    const QRect workArea = screen()->availableGeometry();
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize, workArea).topLeft());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A close request during an update run takes effect when the run is over.
    if (m_runActive) {
        if (!m_closeRequested)
            m_closeRequestedAt = QDateTime::currentDateTimeUtc();
        m_closeRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    // Only keys that the focused control left unused come here (a memo keeps
    // Enter for its line breaks). As in a dialog, Enter presses the focused
    // button, which is the default while it has the focus; with the focus
    // anywhere else Enter gives the default button. Esc gives the cancel
    // button. Each only while the button can be clicked.
    const QKeySequence keys = PressedKeys(*event);
    QPushButton* target = nullptr;
    if (keys == QKeySequence(Qt::Key_Return) || keys == QKeySequence(Qt::Key_Enter)) {
        target = qobject_cast<QPushButton*>(focusWidget());
        if (target == nullptr)
            target = ShownDefaultButton(*this);
    } else if (keys == QKeySequence(Qt::Key_Escape)) {
        target = CloseBtn;
    }
    if (target && target->isVisible() && target->isEnabled()) {
        target->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Before a key press the focused control is asked whether it wants the key
    // for itself; a text box says yes to Ctrl+A. The window's shortcuts act in
    // the whole window, so the control is not asked about them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const QKeySequence keys = PressedKeys(*static_cast<QKeyEvent*>(event));
        if (widget && widget->window() == this) {
            for (const QAction* action : actions()) {
                if (action->isEnabled() && action->shortcuts().contains(keys)) {
                    event->ignore();
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
