// The stored layout of the main window: every control with its place, size,
// text and settings, laid out for 96 dots per inch.

#include "app/main_form.h"
#include "devices/device_pictures.h"
#include "update/run_progress.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextOption>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 433;
constexpr int kNavigationPanelHeight = 56;
constexpr int kHeadingPanelHeight = 41;
constexpr int kListViewHeight = 233;

// Where Tahoma is missing (off Windows) its narrow look-alike takes its place,
// so the texts fit the places laid out for Tahoma; for any other missing face
// the style hint picks one of the same kind (the memos stay monospaced).
QFont PixelFont(const QString& family, int pixels, bool bold = false, QFont::StyleHint hint = QFont::SansSerif)
{
    QFont font(family);
    if (family == QLatin1String("Tahoma"))
        font.setFamilies({family, QStringLiteral("DejaVu Sans Condensed")});
    font.setStyleHint(hint);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top,
                  const QFont* font = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    if (font)
        label->setFont(*font);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, QRect geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // Enter is the window's: it presses the focused button, or the default
    // button when the focus is not on a button (TMainForm::keyPressEvent).
    button->setAutoDefault(false);
    return button;
}

// A button bound to an action shows its caption and follows its enabled state.
void BindButtonToAction(QPushButton* button, QAction* action)
{
    button->setText(action->text());
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    });
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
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
    // Long lines wrap at the edge, not at word boundaries: laying out a long
    // line without spaces (a library's or a binary readme's) at word
    // boundaries takes Qt minutes and would freeze the window.
    memo->setWordWrapMode(QTextOption::WrapAnywhere);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control; the memos take no tab characters.
    memo->setTabChangesFocus(true);
    return memo;
}

QAction* MakeAction(QWidget* window, const QString& name, const QString& text, const QKeySequence& shortcut)
{
    auto* action = new QAction(text, window);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // The shortcut acts whichever page shows and whichever control has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

void AddPage(QStackedWidget* pages, QWidget* page, const QString& caption)
{
    page->setAccessibleName(caption);
    pages->addWidget(page);
}

QVBoxLayout* MakePageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QFont HeadingFont()
{
    return PixelFont(QStringLiteral("Tahoma"), 13, true);
}

} // namespace

void TMainForm::BuildLayout()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(tr("Quorin Firmware update"));
    // A fixed-size dialog frame: close box, no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    setWindowIcon(QIcon(QStringLiteral(":/icons/zentuflash.svg")));

    // The pages fill the client area above the navigation panel. They have no
    // tabs at all: a tab, even a hidden one, would switch pages on Ctrl+Tab, the
    // mouse wheel or an accessibility action, past the wizard's rules. Each
    // page's caption is its accessible name.
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(0, 0, kClientWidth, kClientHeight - kNavigationPanelHeight);

    BuildReadmeSheet();
    BuildSelectDevicesSheet();
    BuildUpdateSheet();
    BuildNavigationPanel();
    BuildActions();
    ImageListDevList = devices::LoadDevicePictures();
}

void TMainForm::BuildReadmeSheet()
{
    // Heading panel, then the instructions filling the rest.
    ReadmeSheet = new QWidget;
    ReadmeSheet->setObjectName(QStringLiteral("ReadmeSheet"));
    Panel4 = MakePanel(ReadmeSheet, QStringLiteral("Panel4"), kHeadingPanelHeight);
    const QFont headingFont = HeadingFont();
    Label5 = MakeLabel(Panel4, QStringLiteral("Label5"), tr("Firmware Update Instructions"), 8, 8, &headingFont);
    ReadmeMemo = MakeMemo(ReadmeSheet, QStringLiteral("ReadmeMemo"),
                          PixelFont(QStringLiteral("Courier New"), 12, false, QFont::Monospace));
    //: What a screen reader calls the text box of the readme.
    ReadmeMemo->setAccessibleName(tr("Instructions"));
    QVBoxLayout* readmeLayout = MakePageLayout(ReadmeSheet);
    readmeLayout->addWidget(Panel4);
    readmeLayout->addWidget(ReadmeMemo, 1);
    AddPage(PageControl, ReadmeSheet, tr("Readme"));
}

void TMainForm::BuildSelectDevicesSheet()
{
    // Heading panel and the device list across the page, the list's buttons
    // below at their places; the list's menu.
    SelectDevicesSheet = new QWidget;
    SelectDevicesSheet->setObjectName(QStringLiteral("SelectDevicesSheet"));
    Panel1 = MakePanel(SelectDevicesSheet, QStringLiteral("Panel1"), kHeadingPanelHeight);
    const QFont headingFont = HeadingFont();
    Label1 = MakeLabel(Panel1, QStringLiteral("Label1"), tr("The following Quorin Hardware is available:"), 8, 6,
                       &headingFont);
    Label7 = MakeLabel(Panel1, QStringLiteral("Label7"), tr("Right click device for more options."), 8, 23);

    ListView = new QTreeWidget(SelectDevicesSheet);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setFixedHeight(kListViewHeight);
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
    ListView->setHeaderLabels({tr("Device"), tr("Card number"), tr("Serial"), tr("Firmware version"),
                               tr("New firmware version"), tr("Release notes")});
    ListView->header()->setStretchLastSection(false);
    ListView->header()->setSectionsMovable(false);
    const int widths[] = {250, 0, 100, 120, 120, 100};
    for (int column = 0; column < 6; ++column)
        ListView->setColumnWidth(column, widths[column]);
    ListView->setColumnHidden(1, true);
    //: What a screen reader calls the list of devices.
    ListView->setAccessibleName(tr("Devices"));

    // Below the list: the buttons and the hint keep the places they have on a
    // page whose list ends at 41 + 233 = 274. Their captions come from their
    // actions (BuildActions).
    auto* listButtons = new QWidget(SelectDevicesSheet);
    constexpr int listBottom = kHeadingPanelHeight + kListViewHeight;
    RefreshBtn = MakeButton(listButtons, QStringLiteral("RefreshBtn"), QString(), QRect(12, 288 - listBottom, 75, 25));
    SelectAllBtn =
        MakeButton(listButtons, QStringLiteral("SelectAllBtn"), QString(), QRect(106, 288 - listBottom, 75, 25));
    SelectNoneBtn =
        MakeButton(listButtons, QStringLiteral("SelectNoneBtn"), QString(), QRect(200, 288 - listBottom, 75, 25));
    Label2 =
        MakeLabel(listButtons, QStringLiteral("Label2"),
                  tr("Select the device(s) you want to update, and click the Next button."), 297, 293 - listBottom);
    QVBoxLayout* selectLayout = MakePageLayout(SelectDevicesSheet);
    selectLayout->addWidget(Panel1);
    selectLayout->addWidget(ListView);
    selectLayout->addWidget(listButtons, 1);
    AddPage(PageControl, SelectDevicesSheet, tr("Select Devices"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ReadMe1 = PopupMenu1->addAction(tr("View release notes"));
    ReadMe1->setObjectName(QStringLiteral("ReadMe1"));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    FlashLEDs1 = PopupMenu1->addAction(tr("Flash LEDs"));
    FlashLEDs1->setObjectName(QStringLiteral("FlashLEDs1"));
}

void TMainForm::BuildUpdateSheet()
{
    // Start button and status above, the log at the bottom.
    UpdateSheet = new QWidget;
    UpdateSheet->setObjectName(QStringLiteral("UpdateSheet"));
    auto* updateTop = new QWidget(UpdateSheet);
    //: The button is 80 pixels wide: keep it short.
    ProgramBtn = MakeButton(updateTop, QStringLiteral("ProgramBtn"), tr("&Start Upgrade"), QRect(20, 28, 80, 30));
    Label3 = MakeLabel(updateTop, QStringLiteral("Label3"), tr("Status:"), 124, 36);
    StatusText = new QLabel(updateTop);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusText->setFont(HeadingFont());
    StatusText->setGeometry(168, 34, 350, 20); // keeps its size whatever the text
    StatusText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A reader says "Status: Success!": the caption labels the text. The text
    // is what the status is called, so it has no fixed name: a label without
    // one takes its text as its name and announces each change of it.
    Label3->setBuddy(StatusText);
    // In the band between the start row and the log. It takes no focus, so Tab
    // never stops on it; a reader finds it and reads its value.
    ProgressBar1 = new QProgressBar(updateTop);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(20, 80, 760, 22);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    //: What a screen reader calls the progress bar of the run.
    ProgressBar1->setAccessibleName(tr("Progress"));
    ShowRunProgress(update::TRunProgress::Empty());
    Memo1 = MakeMemo(UpdateSheet, QStringLiteral("Memo1"),
                     PixelFont(QStringLiteral("Courier New"), 11, false, QFont::Monospace));
    Memo1->setFixedHeight(237);
    QPalette logPalette = Memo1->palette();
    logPalette.setColor(QPalette::Text, QColor(0, 0, 128)); // navy
    Memo1->setPalette(logPalette);
    //: What a screen reader calls the run's log.
    Memo1->setAccessibleName(tr("Log"));
    QVBoxLayout* updateLayout = MakePageLayout(UpdateSheet);
    updateLayout->addWidget(updateTop, 1);
    updateLayout->addWidget(Memo1);
    AddPage(PageControl, UpdateSheet, tr("Update Firmware"));
}

void TMainForm::BuildNavigationPanel()
{
    // The wizard's buttons in the bottom panel.
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, kClientHeight - kNavigationPanelHeight, kClientWidth, kNavigationPanelHeight);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    NextBtn = MakeButton(Panel2, QStringLiteral("NextBtn"), tr("&Next >>"), QRect(584, 16, 80, 25));
    NextBtn->setDefault(true);
    BackBtn = MakeButton(Panel2, QStringLiteral("BackBtn"), tr("<< &Back"), QRect(488, 16, 80, 25));
    CloseBtn = MakeButton(Panel2, QStringLiteral("CloseBtn"), tr("Close"), QRect(704, 16, 80, 25));
}

void TMainForm::BuildActions()
{
    // Actions whose shortcuts belong to the whole window, and the list's
    // buttons bound to them.
    //: The three buttons below the device list are 75 pixels wide.
    RefreshAction = MakeAction(this, QStringLiteral("RefreshAction"), tr("&Refresh"), QKeySequence(Qt::Key_F5));
    SelectAllAction =
        MakeAction(this, QStringLiteral("SelectAllAction"), tr("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    SelectNoneAction = MakeAction(this, QStringLiteral("SelectNoneAction"), tr("Select N&one"), QKeySequence());
    BindButtonToAction(RefreshBtn, RefreshAction);
    BindButtonToAction(SelectAllBtn, SelectAllAction);
    BindButtonToAction(SelectNoneBtn, SelectNoneAction);

    // Tab order: the controls of the pages first (Readme: ReadmeMemo; Select
    // Devices: ListView, RefreshBtn, SelectAllBtn, SelectNoneBtn; Update
    // Firmware: Memo1, ProgramBtn), then the navigation panel: NextBtn,
    // CloseBtn, BackBtn. Panels, labels and the status text take no focus, and
    // the controls of the hidden pages are skipped.
    const QList<QWidget*> tabOrder = {ReadmeMemo, ListView,   RefreshBtn, SelectAllBtn, SelectNoneBtn,
                                      Memo1,      ProgramBtn, NextBtn,    CloseBtn,     BackBtn};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}
