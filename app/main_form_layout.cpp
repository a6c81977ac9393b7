// The stored layout of the main window: every control with its place, size,
// text and settings, laid out for 96 dots per inch.

#include "app/main_form.h"
#include "devices/device_pictures.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QFont PixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, QRect geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

QFrame* MakePanel(QWidget* parent, const QString& name, int height)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFixedHeight(height);
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

QPlainTextEdit* MakeMemo(QWidget* parent, const QString& name, const QFont& font)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setFont(font);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

} // namespace

void TMainForm::BuildLayout()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quorin Firmware update"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(800, 433);
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    setWindowIcon(QIcon(QStringLiteral(":/icons/zentuflash.svg")));

    const QFont headingFont = PixelFont(QStringLiteral("Tahoma"), 13, true);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(0, 0, 800, 377);
    PageControl->setDocumentMode(true);

    // Readme page: heading panel, then the instructions filling the rest.
    ReadmeSheet = new QWidget;
    ReadmeSheet->setObjectName(QStringLiteral("ReadmeSheet"));
    auto* readmeLayout = new QVBoxLayout(ReadmeSheet);
    readmeLayout->setContentsMargins(0, 0, 0, 0);
    readmeLayout->setSpacing(0);
    Panel4 = MakePanel(ReadmeSheet, QStringLiteral("Panel4"), 41);
    Label5 = MakeLabel(Panel4, QStringLiteral("Label5"), QStringLiteral("Firmware Update Instructions"), 8, 8);
    Label5->setFont(headingFont);
    Label5->adjustSize();
    ReadmeMemo = MakeMemo(ReadmeSheet, QStringLiteral("ReadmeMemo"), PixelFont(QStringLiteral("Courier New"), 12));
    readmeLayout->addWidget(Panel4);
    readmeLayout->addWidget(ReadmeMemo, 1);
    PageControl->addTab(ReadmeSheet, QStringLiteral("Readme"));

    // Select Devices page: heading panel, the device list and its buttons.
    SelectDevicesSheet = new QWidget;
    SelectDevicesSheet->setObjectName(QStringLiteral("SelectDevicesSheet"));
    Panel1 = MakePanel(SelectDevicesSheet, QStringLiteral("Panel1"), 41);
    Panel1->setGeometry(0, 0, 800, 41);
    Label1 = MakeLabel(Panel1, QStringLiteral("Label1"), QStringLiteral("The following Quorin Hardware is available:"),
                       8, 6);
    Label1->setFont(headingFont);
    Label1->adjustSize();
    Label7 = MakeLabel(Panel1, QStringLiteral("Label7"), QStringLiteral("Right click device for more options."), 8, 23);

    ListView = new QTreeWidget(SelectDevicesSheet);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setGeometry(0, 41, 792, 233);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setIconSize(QSize(16, 16));
    ListView->setMouseTracking(true);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView->setAllColumnsShowFocus(true);
    ListView->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Card number"), QStringLiteral("Serial"),
                               QStringLiteral("Firmware version"), QStringLiteral("New firmware version"),
                               QStringLiteral("Release notes")});
    ListView->header()->setStretchLastSection(false);
    ListView->header()->setSectionsMovable(false);
    const int widths[] = {250, 0, 100, 120, 120, 100};
    for (int column = 0; column < 6; ++column)
        ListView->setColumnWidth(column, widths[column]);
    ListView->setColumnHidden(1, true);

    RefreshBtn = MakeButton(SelectDevicesSheet, QStringLiteral("RefreshBtn"), QString(), QRect(12, 288, 75, 25));
    SelectAllBtn = MakeButton(SelectDevicesSheet, QStringLiteral("SelectAllBtn"), QString(), QRect(106, 288, 75, 25));
    SelectNoneBtn = MakeButton(SelectDevicesSheet, QStringLiteral("SelectNoneBtn"), QString(), QRect(200, 288, 75, 25));
    Label2 = MakeLabel(SelectDevicesSheet, QStringLiteral("Label2"),
                       QStringLiteral("Select the device(s) you want to update, and click the Next button."), 297, 293);
    PageControl->addTab(SelectDevicesSheet, QStringLiteral("Select Devices"));

    // Update Firmware page: start button and status above, the log at the bottom.
    UpdateSheet = new QWidget;
    UpdateSheet->setObjectName(QStringLiteral("UpdateSheet"));
    auto* updateLayout = new QVBoxLayout(UpdateSheet);
    updateLayout->setContentsMargins(0, 0, 0, 0);
    updateLayout->setSpacing(0);
    auto* updateTop = new QWidget(UpdateSheet);
    ProgramBtn = MakeButton(updateTop, QStringLiteral("ProgramBtn"), QStringLiteral("&Start Upgrade"), QRect(20, 28, 80, 30));
    Label3 = MakeLabel(updateTop, QStringLiteral("Label3"), QStringLiteral("Status:"), 124, 36);
    StatusText = new QLabel(updateTop);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusText->setGeometry(168, 34, 350, 20);
    StatusText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusText->setFont(headingFont);
    Memo1 = MakeMemo(UpdateSheet, QStringLiteral("Memo1"), PixelFont(QStringLiteral("Courier New"), 11));
    Memo1->setFixedHeight(237);
    QPalette logPalette = Memo1->palette();
    logPalette.setColor(QPalette::Text, QColor(0, 0, 128));
    Memo1->setPalette(logPalette);
    updateLayout->addWidget(updateTop, 1);
    updateLayout->addWidget(Memo1);
    PageControl->addTab(UpdateSheet, QStringLiteral("Update Firmware"));

    // Navigation buttons in the bottom panel.
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 377, 800, 56);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    NextBtn = MakeButton(Panel2, QStringLiteral("NextBtn"), QStringLiteral("&Next >>"), QRect(584, 16, 80, 25));
    NextBtn->setDefault(true);
    BackBtn = MakeButton(Panel2, QStringLiteral("BackBtn"), QStringLiteral("<< &Back"), QRect(488, 16, 80, 25));
    CloseBtn = MakeButton(Panel2, QStringLiteral("CloseBtn"), QStringLiteral("Close"), QRect(704, 16, 80, 25));

    // Actions whose shortcuts belong to the whole window.
    RefreshAction = new QAction(QStringLiteral("&Refresh"), this);
    RefreshAction->setObjectName(QStringLiteral("RefreshAction"));
    RefreshAction->setShortcut(QKeySequence(Qt::Key_F5));
    SelectAllAction = new QAction(QStringLiteral("Select &All"), this);
    SelectAllAction->setObjectName(QStringLiteral("SelectAllAction"));
    SelectAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    SelectNoneAction = new QAction(QStringLiteral("Select N&one"), this);
    SelectNoneAction->setObjectName(QStringLiteral("SelectNoneAction"));
    for (QAction* action : {RefreshAction, SelectAllAction, SelectNoneAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    RefreshBtn->setText(RefreshAction->text());
    SelectAllBtn->setText(SelectAllAction->text());
    SelectNoneBtn->setText(SelectNoneAction->text());

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ReadMe1 = PopupMenu1->addAction(QStringLiteral("View release notes"));
    ReadMe1->setObjectName(QStringLiteral("ReadMe1"));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    FlashLEDs1 = PopupMenu1->addAction(QStringLiteral("Flash LEDs"));
    FlashLEDs1->setObjectName(QStringLiteral("FlashLEDs1"));

    ListView->setAccessibleName(QStringLiteral("Devices"));
    ReadmeMemo->setAccessibleName(QStringLiteral("Instructions"));
    Memo1->setAccessibleName(QStringLiteral("Log"));
    StatusText->setAccessibleName(QStringLiteral("Status"));

    // Tab order within each parent as the layout lists it.
    setTabOrder(NextBtn, CloseBtn);
    setTabOrder(CloseBtn, BackBtn);
    setTabOrder(ListView, RefreshBtn);
    setTabOrder(RefreshBtn, SelectAllBtn);
    setTabOrder(SelectAllBtn, SelectNoneBtn);
    setTabOrder(Memo1, ProgramBtn);
    ImageListDevList = LoadDevicePictures();
}
