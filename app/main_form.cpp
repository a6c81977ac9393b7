#include "app/main_form.h"

#include "platform/device_notifier.h"

#include <QAction>
#include <QCloseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(const TDeviceLibs& libs, QWidget* parent) : QWidget(parent), m_libs(libs)
{
    BuildLayout();
    ConnectHandlers();
    ConnectDeviceListHandlers();
    m_deviceNotifier = std::make_unique<platform::TDeviceNotifier>(this, [this] { WMDeviceChange(); });
}

TMainForm::~TMainForm()
{
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::ConnectHandlers()
{
    connect(PageControl, &QTabWidget::currentChanged, this, &TMainForm::PageControlChange);
    connect(NextBtn, &QPushButton::clicked, this, &TMainForm::NextBtnClick);
    connect(BackBtn, &QPushButton::clicked, this, &TMainForm::BackBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TMainForm::CloseBtnClick);
    connect(ProgramBtn, &QPushButton::clicked, this, &TMainForm::ProgramBtnClick);
    connect(RefreshAction, &QAction::triggered, this, &TMainForm::RefreshBtnClick);
    connect(SelectAllAction, &QAction::triggered, this, &TMainForm::SelectAllBtnClick);
    connect(SelectNoneAction, &QAction::triggered, this, &TMainForm::SelectNoneBtnClick);
    connect(RefreshBtn, &QPushButton::clicked, RefreshAction, &QAction::trigger);
    connect(SelectAllBtn, &QPushButton::clicked, SelectAllAction, &QAction::trigger);
    connect(SelectNoneBtn, &QPushButton::clicked, SelectNoneAction, &QAction::trigger);
    connect(ListView, &QTreeWidget::itemChanged, this, &TMainForm::ListViewChange);
}

void TMainForm::showEvent(QShowEvent* event)
{
    // The show event comes before the window is visible, so the first device
    // enumeration is done before the user sees the window.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QWidget::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A close request during an update run takes effect when the run is over.
    if (m_runActive) {
        m_closeRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
