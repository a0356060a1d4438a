// TForm1's construction, in order: the connection (FormCreate), actions, menus, the
// widgets top to bottom, the signal wiring. The handlers are in GlobalEditorHandlers.cpp.
#include "globaleditor/GlobalEditorForm.h"

#include "globaleditor/DropDownComboBox.h"
#include "globaleditor/GlobalTreeModel.h"
#include "platform/ThemedIcon.h"
#include "qtbinding/OskConnectBinding.h"
#include "qtbinding/ReplyOverdueQuestion.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace oskra::globaleditor {

using namespace oskra::qtbinding;
using namespace oskra::connection;

// Sets up the main window in a fixed order, each step using what earlier ones made: the menus take
// the actions, and the signal wiring needs the connection, actions, widgets and timers. Qt's
// parent links own the widgets and actions, while smart pointers hold the connection, its access
// object and its binding. m_access points at the window's own access object unless SetAccess puts
// another in its place. Most input arrives through signals, but the drop-downs use callbacks and
// key presses in the reference box come through eventFilter.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("Form1");
    FormCreate();
    createActions();
    createMenus();
    createWidgets();
    connectSignals();
    resize(640, 560);
}

TForm1::~TForm1()
{
    // The tree's nodes go before the connection they were read through.
    TreeModel->clear();
    // The binding was built on *m_connect, so it is dropped here while the connection still
    // exists.
    m_binding.reset();
}

// Null switches back to the window's own access object. Ownership is not taken, so an object
// passed in must stay alive for as long as it is in use.
void TForm1::SetAccess(GlobalAccess* access)
{
    m_access = access ? access : m_ownAccess.get();
}

void TForm1::FormCreate()
{
    setWindowTitle("Oskra Global Editor");
    QCoreApplication::setApplicationName("Oskra Global Editor");
    // The access object and the binding are both built on *m_connect, so the connection has to be
    // created before them.
    m_connect = std::make_unique<TOskConnect>();
    m_ownAccess = std::make_unique<OskConnectAccess>(*m_connect);
    m_access = m_ownAccess.get();
    m_binding = std::make_unique<OskConnectBinding>(*m_connect, this);
    m_binding->setErrorParent(this);
}

void TForm1::createActions()
{
    // An empty key sequence means no shortcut. The others start to work once createMenus has put
    // the action into a menu, as a QAction's shortcut needs a widget to belong to.
    auto make = [this](const char* name, const char* text, const QKeySequence& shortcut = {}) {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcut(shortcut);
        return action;
    };
    Reconnect1 = make("Reconnect1", "&Reconnect...");
    Options1 = make("Options1", "&Options...");
    Font1 = make("Font1", "&Font...");
    Exit1 = make("Exit1", "&Exit");
    Reload1 = make("Reload1", "Reload", QKeySequence("Ctrl+R"));
    FetchNext1 = make("FetchNext1", "Fetch Next", QKeySequence("Ctrl+N"));
    WriteData1 = make("WriteData1", "Write Data", QKeySequence("Ctrl+W"));
    KillData1 = make("KillData1", "Kill Data", QKeySequence("Ctrl+K"));
    About1 = make("About1", "&About...");
}

void TForm1::createMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("File1");
    file->addAction(Reconnect1);
    file->addAction(Options1);
    file->addAction(Font1);
    file->addSeparator();
    file->addAction(Exit1);
    QMenu* data = menuBar()->addMenu("Data");
    data->setObjectName("Data1");
    data->addAction(Reload1);
    data->addAction(FetchNext1);
    data->addSeparator();
    data->addAction(WriteData1);
    data->addAction(KillData1);
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("Help1");
    help->addAction(About1);
}

namespace {

// With auto-raise the button is drawn flat until the mouse is over it. The hint serves as both
// tooltip and status tip.
QToolButton* speedButton(QWidget* parent, const char* name, const char* hint, const char* themeName,
                         QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setIcon(platform::themedIcon(themeName, parent, icon));
    button->setAutoRaise(true);
    return button;
}

// The vertical scroll bar is shown at all times, so the width for text, and with it the line
// wrapping, does not jump when a value grows past the visible height.
QPlainTextEdit* memo(QWidget* parent, const char* name)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return edit;
}

} // namespace

void TForm1::createWidgets()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    // The top panel: reference box and its buttons, the database selector.
    auto* top = new QWidget(central);
    top->setObjectName("Panel1");
    auto* grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);
    cbGlobals = new DropDownComboBox(top);
    cbGlobals->setObjectName("cbGlobals");
    cbGlobals->setEditable(true);
    // By default an editable combo box adds the typed text to its list on Enter; here the list
    // holds only what the code puts in.
    cbGlobals->setInsertPolicy(QComboBox::NoInsert);
    // Enter, Write and Kill act on the box's text: no inline completion may turn a typed
    // prefix into a longer listed name.
    cbGlobals->setCompleter(nullptr);
    cbGlobals->setMaxVisibleItems(20);
    cbGlobals->setMinimumContentsLength(28);
    // The width follows the 28 characters set above and not the longest entry, so filling the list
    // as it drops down does not change the layout.
    cbGlobals->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Keys from the window system reach the box, which hands them to its line edit without
    // that edit's filters; a key sent to the edit itself comes there. Enter is seen in both.
    cbGlobals->installEventFilter(this);
    cbGlobals->lineEdit()->installEventFilter(this);
    lblGlobalName = new QLabel("&Global Name:", top);
    lblGlobalName->setObjectName("lblGlobalName");
    lblGlobalName->setBuddy(cbGlobals);
    sbReload = speedButton(top, "sbReload", "Reload", "view-refresh", QStyle::SP_BrowserReload);
    sbNext = speedButton(top, "sbNext", "Fetch next", "go-next", QStyle::SP_ArrowForward);
    cbDatabases = new DropDownComboBox(top);
    cbDatabases->setObjectName("cbDatabases");
    cbDatabases->setMinimumContentsLength(12);
    lblDatabase = new QLabel("&Database:", top);
    lblDatabase->setObjectName("lblDatabase");
    lblDatabase->setBuddy(cbDatabases);
    grid->addWidget(lblGlobalName, 0, 0);
    grid->addWidget(cbGlobals, 1, 0);
    grid->addWidget(sbReload, 1, 1);
    grid->addWidget(sbNext, 1, 2);
    grid->addWidget(lblDatabase, 0, 3);
    grid->addWidget(cbDatabases, 1, 3);
    // The reference box takes the spare width; the buttons and the database box keep theirs.
    grid->setColumnStretch(0, 1);
    layout->addWidget(top);

    TreeModel = new GlobalTreeModel(this);
    TreeModel->setObjectName("TreeModel");
    TreeView = new QTreeView(central);
    TreeView->setObjectName("TreeView");
    // The view does not take ownership of the model, which belongs to the window. This call also
    // creates the selection model that connectSignals uses.
    TreeView->setModel(TreeModel);
    TreeView->setHeaderHidden(true);
    // Captions cannot be edited in place, which leaves the double click free for expanding and for
    // TreeViewDblClick.
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setExpandsOnDoubleClick(true);
    // The column grows to its widest caption and, with the last section not stretched, a long
    // value is reached by scrolling sideways instead of being cut off.
    TreeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeView->header()->setStretchLastSection(false);

    // The bottom panel: the value on two pages, Write and Kill.
    auto* bottom = new QWidget(central);
    bottom->setObjectName("Panel2");
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    ValuePages = new QTabWidget(bottom);
    ValuePages->setObjectName("ValuePages");
    memoString = memo(ValuePages, "memoString");
    memoList = memo(ValuePages, "memoList");
    ValuePages->addTab(memoString, "As String");
    ValuePages->addTab(memoList, "As List");
    sbWrite =
        speedButton(bottom, "sbWrite", "Write Data", "document-save", QStyle::SP_DialogSaveButton);
    sbKill = speedButton(bottom, "sbKill", "Kill Data", "edit-delete", QStyle::SP_TrashIcon);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(sbWrite);
    buttons->addWidget(sbKill);
    buttons->addStretch();
    bottomLayout->addWidget(ValuePages, 1);
    bottomLayout->addLayout(buttons);

    TreeValueSplitter = new QSplitter(Qt::Vertical, central);
    TreeValueSplitter->setObjectName("TreeValueSplitter");
    TreeValueSplitter->addWidget(TreeView);
    TreeValueSplitter->addWidget(bottom);
    TreeValueSplitter->setStretchFactor(0, 3);
    TreeValueSplitter->setStretchFactor(1, 1);
    // Keeps the user from dragging the tree or the value panel down to nothing.
    TreeValueSplitter->setChildrenCollapsible(false);
    layout->addWidget(TreeValueSplitter, 1);
    setCentralWidget(central);

    // Both timers are only configured here, not started. Once started, each fires a single time
    // after 10 ms, from the event loop and not inside the call that started it.
    StartTimer = new QTimer(this);
    StartTimer->setObjectName("StartTimer");
    StartTimer->setSingleShot(true);
    StartTimer->setInterval(10);
    SettingsTimer = new QTimer(this);
    SettingsTimer->setObjectName("SettingsTimer");
    SettingsTimer->setSingleShot(true);
    SettingsTimer->setInterval(10);
}

void TForm1::connectSignals()
{
    // Takes StartTimer, so this cannot move up into FormCreate, although it concerns the
    // connection.
    qtbinding::askWhenReplyOverdue(*m_connect, this, {StartTimer});
    connect(Reconnect1, &QAction::triggered, this, &TForm1::Reconnect1Click);
    connect(Options1, &QAction::triggered, this, &TForm1::Options1Click);
    connect(Font1, &QAction::triggered, this, &TForm1::Font1Click);
    // Exit uses close, so the window gets the same close event as from its frame button.
    connect(Exit1, &QAction::triggered, this, &QWidget::close);
    connect(Reload1, &QAction::triggered, this, &TForm1::sbReloadClick);
    connect(FetchNext1, &QAction::triggered, this, &TForm1::sbNextClick);
    connect(WriteData1, &QAction::triggered, this, &TForm1::sbWriteClick);
    connect(KillData1, &QAction::triggered, this, &TForm1::sbKillClick);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);

    // The buttons share their handlers with the Data menu, so a change to a handler affects both.
    connect(sbReload, &QToolButton::clicked, this, &TForm1::sbReloadClick);
    connect(sbNext, &QToolButton::clicked, this, &TForm1::sbNextClick);
    connect(sbWrite, &QToolButton::clicked, this, &TForm1::sbWriteClick);
    connect(sbKill, &QToolButton::clicked, this, &TForm1::sbKillClick);

    cbGlobals->onDropDown = [this] { cbGlobalsDropDown(); };
    cbDatabases->onDropDown = [this] { cbDatabasesDropDown(); };
    // activated comes only from a choice by the user, so filling a list or setting its index in
    // code does not run these handlers.
    connect(cbGlobals, &QComboBox::activated, this, &TForm1::cbGlobalsClick);
    connect(cbDatabases, &QComboBox::activated, this, &TForm1::cbDatabasesChange);

    // This is also emitted when code expands a row, as showReference and wildcardSearch do.
    connect(TreeView, &QTreeView::expanded, this, &TForm1::TreeViewExpanding);
    connect(TreeView, &QTreeView::doubleClicked, this, &TForm1::TreeViewDblClick);
    // The connection belongs to the present selection model. A later setModel call would create
    // another one and this handler would no longer be called.
    connect(TreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TForm1::TreeViewChange);
    // Also reports a click on the row that is already current, for which currentChanged stays
    // silent.
    connect(TreeView, &QTreeView::clicked, this, &TForm1::TreeViewClick);

    connect(StartTimer, &QTimer::timeout, this, &TForm1::StartTimerTimer);
    connect(SettingsTimer, &QTimer::timeout, this, &TForm1::SettingsTimerTimer);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == cbGlobals || watched == cbGlobals->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        // The handler gets a copy of the key code and sets it to 0 to mark the key as used.
        // Returning true then stops the event before the box or its line edit sees it; other keys
        // go on as usual.
        int key = keyEvent->key();
        cbGlobalsKeyDown(key, keyEvent->modifiers());
        if (key == 0)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace oskra::globaleditor
