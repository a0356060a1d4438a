// The main window's construction: actions with their hints, menu, toolbar, tree,
// notebook pages, timers, and what FormCreate restores from the settings.
#include "controlcenter/MainForm.h"

#include "controlcenter/monitor/MonitorPages.h"

#include "connection/Oskconnect.h"
#include "controlcenter/ListViews.h"
#include "controlcenter/MaskHistory.h"
#include "controlcenter/NodeImages.h"
#include "controlcenter/NodeTreeModel.h"
#include "controlcenter/ObjectListView.h"
#include "platform/HintedAction.h"
#include "platform/Settings.h"
#include "platform/ThemedIcon.h"
#include "platform/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace oskra::controlcenter {

using platform::SettingsKey;

namespace {

using platform::makeAction;

// Makes an editable box for a page's mask. Its drop-down starts empty and is filled from the
// settings in FormCreate.
QComboBox* makeMaskBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Keeps Qt from adding typed text to the drop-down by itself when Enter is pressed, so entries
    // come only from explicit calls.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(160);
    box->setToolTip("Mask");
    box->setStatusTip("Enter a mask and press Enter to list the matching items");
    return box;
}

} // namespace

// The order of the steps matters. The toolbar reuses the actions, the splitter takes the notebook
// made by createPages, and signals are connected once the actions, pages, tree and timers exist.
// FormCreate comes last because it sets the state of widgets that all have to be there.
TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), m_connect(std::make_unique<connection::TOskConnect>())
{
    setObjectName("MainForm");
    setWindowTitle("Oskra Control Center");
    resize(800, 560);
    createActions();
    createToolBar();
    createPages();
    createObjectListMenus();

    TreeModel = new TNodeTreeModel(this);
    TreeView = new QTreeView(this);
    TreeView->setObjectName("TreeView");
    TreeView->setModel(TreeModel);
    TreeView->setHeaderHidden(true);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setMinimumWidth(180);

    Splitter = new QSplitter(this);
    Splitter->setObjectName("Splitter");
    Splitter->addWidget(TreeView);
    Splitter->addWidget(NB);
    // Index 1 is the notebook: it takes the extra width when the window grows, while the tree
    // keeps its own. The starting sizes, 220 and 580, add up to the window's default width of 800.
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({220, 580});
    setCentralWidget(Splitter);
    statusBar()->setObjectName("StatusBar");

    ConnectTimer = new QTimer(this);
    ConnectTimer->setObjectName("ConnectTimer");
    ConnectTimer->setInterval(1500);
    // Each start gives a single timeout 1.5 seconds later, whereas the timer below repeats every
    // second until it is stopped.
    ConnectTimer->setSingleShot(true);
    m_perfMonTimer = new QTimer(this);
    m_perfMonTimer->setObjectName("PerfMonTimer");
    m_perfMonTimer->setInterval(1000);

    connectSignals();
    connectObjectListSignals();
    FormCreate();
}

// The model is a child object, so QObject's destructor would delete it only after this class's
// members, m_connect among them, are gone. Clearing it here releases the payloads while everything
// they refer to is still alive.
TMainForm::~TMainForm()
{
    // The payloads refer to the pages and the connection: they go first.
    TreeModel->clear();
}

// Creates each action once, then hangs it into the menus; createToolBar later reuses the same
// objects. A hint has the form "short|long": for miRefresh "Refresh" is the tool tip and the rest
// is the status bar text. Actions whose hint has no short part are the ones without a toolbar
// button.
void TMainForm::createActions()
{
    miReconnect = makeAction(this, "miReconnect", "&Reconnect...",
                             "Reconnect| Disconnect and connect to other Oskra server");
    miRestartServer = makeAction(this, "miRestartServer", "Restart &Server...", "");
    // The action is added to the File menu below all the same, but takes no visible place there
    // until it is made visible.
    miRestartServer->setVisible(false);
    miExporttocsv =
        makeAction(this, "miExporttocsv", "&Export to csv...", "| Export current list to CSV file");
    miExit = makeAction(this, "miExit", "E&xit", "| Disconnect and exit Oskra Control Center");
    miRefresh =
        makeAction(this, "miRefresh", "&Refresh",
                   "Refresh| Refresh current information on right panel", QKeySequence(Qt::Key_F5));
    miDelete = makeAction(this, "miDelete", "&Delete...", "Delete| Delete selected item");
    miImport = makeAction(this, "miImport", "&Import...",
                          "Import| Import from file on local computer", QKeySequence("Ctrl+I"));
    miExport = makeAction(this, "miExport", "&Export...",
                          "Export| Export to file on local computer", QKeySequence("Ctrl+S"));
    miShowHints = makeAction(this, "miShowHints", "Show Hints", "");
    miShowHints->setCheckable(true);
    // Only a starting value: FormCreate replaces it with the stored setting.
    miShowHints->setChecked(true);
    miServerConfiguration = makeAction(this, "miServerConfiguration", "&Server Configuration...",
                                       "Server Config| View or edit current server configuration");
    miDatabaseConfiguration =
        makeAction(this, "miDatabaseConfiguration", "&Database Configuration...",
                   "Database Config| View or edit current database configuration");
    miAbout = makeAction(this, "miAbout", "&About...", "| Show info about this program");

    auto menu = [this](const char* name, const QString& title, const QString& hint) {
        QMenu* created = menuBar()->addMenu(title);
        created->setObjectName(name);
        // A menu's entry in the menu bar is an action of its own, so the hint for the title has to
        // be set on that action and not on the menu.
        created->menuAction()->setStatusTip(hint);
        return created;
    };
    miFile = menu("miFile", "&File",
                  "Common operations: connect to other server, export to CSV and exit");
    miFile->addActions({miReconnect, miRestartServer});
    miFile->addSeparator();
    miFile->addAction(miExporttocsv);
    miFile->addSeparator();
    miFile->addAction(miExit);
    miActions = menu("miActions", "&Actions", "Common actions: refresh, export, import");
    miActions->addActions({miRefresh, miDelete});
    miActions->addSeparator();
    miActions->addActions({miImport, miExport});
    miActions->addSeparator();
    miActions->addAction(miShowHints);
    miConfigurations =
        menu("miConfigurations", "&Configurations", "View or edit current server configurations");
    miConfigurations->addActions({miServerConfiguration, miDatabaseConfiguration});
    miHelp = menu("miHelp", "&Help", "Help about program");
    miHelp->addAction(miAbout);
}

// Puts existing actions on the bar, so a button and its menu item share one enabled state, one
// icon and one triggered signal. The actions must have been created before this runs.
void TMainForm::createToolBar()
{
    QToolBar* bar = addToolBar("Toolbar");
    bar->setObjectName("ToolBar");
    bar->setMovable(false);
    auto button = [this, bar](const char* name, QAction* action, const char* themeName,
                              QStyle::StandardPixmap icon) {
        action->setIcon(platform::themedIcon(themeName, this, icon));
        bar->addAction(action);
        // QToolBar makes the button itself when an action is added, so it can be fetched and named
        // only after addAction.
        auto* created = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        created->setObjectName(name);
        return created;
    };
    sbReconnect = button("sbReconnect", miReconnect, "network-wired", QStyle::SP_DriveNetIcon);
    bar->addSeparator();
    sbRefresh = button("sbRefresh", miRefresh, "view-refresh", QStyle::SP_BrowserReload);
    sbDelete = button("sbDelete", miDelete, "edit-delete", QStyle::SP_TrashIcon);
    sbImport = button("sbImport", miImport, "document-import", QStyle::SP_ArrowDown);
    sbExport = button("sbExport", miExport, "document-export", QStyle::SP_ArrowUp);
    bar->addSeparator();
    sbServerConfiguration =
        button("sbServerConfiguration", miServerConfiguration, "computer", QStyle::SP_ComputerIcon);
    sbDatabaseConfiguration = button("sbDatabaseConfiguration", miDatabaseConfiguration,
                                     "drive-harddisk", QStyle::SP_DriveHDIcon);
}

// Arranges one list page: a bar with the optional mask box, the optional extra control and the two
// view buttons, and the list below it. The list must already be a child of the page, since the
// page is found through it. A null filter also leaves out the "Mask:" label, and a null extra is
// skipped; the view buttons are required.
QWidget* TMainForm::createListPage(const char* name, QWidget* list, QComboBox* filter,
                                   const ViewButtons& view, QWidget* extra)
{
    QWidget* page = list->parentWidget();
    page->setObjectName(name);
    auto* bar = new QHBoxLayout;
    if (filter) {
        auto* label = new QLabel("Mask:", page);
        label->setBuddy(filter);
        bar->addWidget(label);
        bar->addWidget(filter);
    }
    if (extra)
        bar->addWidget(extra);
    // The stretch pushes the view buttons to the right edge.
    bar->addStretch(1);
    bar->addWidget(view.list);
    bar->addWidget(view.report);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(bar);
    layout->addWidget(list, 1);
    return page;
}

// Builds the pages in one pattern: an empty page widget, its list, the controls as children of the
// list's parent, then createListPage to lay them out. They enter the notebook together at the end.
void TMainForm::createPages()
{
    NB = new QStackedWidget(this);
    NB->setObjectName("NB");

    tsDefault = new QWidget(NB);
    tsDefault->setObjectName("Default");
    {
        auto* picture = new QLabel(tsDefault);
        picture->setPixmap(NodeImageIcon(NodeImage::DatabaseList).pixmap(64, 64));
        picture->setAlignment(Qt::AlignCenter);
        auto* title = new QLabel("<h2>Oskra Control Center</h2>", tsDefault);
        title->setAlignment(Qt::AlignCenter);
        auto* layout = new QVBoxLayout(tsDefault);
        layout->addStretch(1);
        layout->addWidget(picture);
        layout->addWidget(title);
        layout->addStretch(1);
    }

    // Creates the page and returns whatever makeList returns with its exact type, so a page can
    // hold either a plain QTreeWidget or an ObjectListView without a cast. The page stays
    // reachable as the list's parent.
    auto pageWith = [this](auto makeList) {
        auto* page = new QWidget(NB);
        return makeList(page);
    };
    // Reused for every page, so both buttons must be copied into their members before the next
    // makeViewButtons call overwrites them.
    ViewButtons view;

    lvDatabases = pageWith([](QWidget* page) {
        return makeListView(page, "lvDatabases", {{"Name", 0}}, false);
    });
    view = makeViewButtons(lvDatabases->parentWidget(), "sbDatabases");
    sbDatabasesViewList = view.list;
    sbDatabasesViewReport = view.report;
    tsDatabases = createListPage("Databases", lvDatabases, nullptr, view, nullptr);

    lvDatabase = pageWith([](QWidget* page) {
        return makeListView(page, "lvDatabase", {{"Objects", 150}, {"Description", 0}}, false);
    });
    // This page has neither a mask nor view buttons, so it bypasses createListPage and gets a bare
    // layout holding only the list.
    tsDatabase = lvDatabase->parentWidget();
    tsDatabase->setObjectName("Database");
    (new QVBoxLayout(tsDatabase))->addWidget(lvDatabase);

    lvRoutines = pageWith([](QWidget* page) {
        return new ObjectListView(page, "lvRoutines", {{"Routine Name", 200}, {"Date Change", 150}},
                                  true);
    });
    cbRoutinesFilter = makeMaskBox(lvRoutines->parentWidget(), "cbRoutinesFilter");
    cbRoutineType = new QComboBox(lvRoutines->parentWidget());
    cbRoutineType->setObjectName("cbRoutineType");
    // FormCreate picks an entry by position, so a change of this order or count has to be matched
    // there.
    cbRoutineType->addItems({"INT", "MAC", "INC", "MAC & INC", "ALL Types"});
    view = makeViewButtons(lvRoutines->parentWidget(), "sbRoutines");
    sbRoutinesViewList = view.list;
    sbRoutinesViewReport = view.report;
    tsRoutines = createListPage("Routines", lvRoutines, cbRoutinesFilter, view, cbRoutineType);

    lvGlobals = pageWith([](QWidget* page) {
        return new ObjectListView(page, "lvGlobals", {{"Global Name", 0}}, true);
    });
    cbGlobalsFilter = makeMaskBox(lvGlobals->parentWidget(), "cbGlobalsFilter");
    cbGlobalsSystem = new QCheckBox("Show Mapped Globals", lvGlobals->parentWidget());
    cbGlobalsSystem->setObjectName("cbGlobalsSystem");
    cbGlobalsSystem->setChecked(true);
    view = makeViewButtons(lvGlobals->parentWidget(), "sbGlobals");
    sbGlobalsViewList = view.list;
    sbGlobalsViewReport = view.report;
    tsGlobals = createListPage("Globals", lvGlobals, cbGlobalsFilter, view, cbGlobalsSystem);

    lvBytecode = pageWith([](QWidget* page) {
        return new ObjectListView(page, "lvBytecode", {{"Routine Name", 200}, {"Date Change", 150}},
                                  true);
    });
    cbBytecodeFilter = makeMaskBox(lvBytecode->parentWidget(), "cbBytecodeFilter");
    view = makeViewButtons(lvBytecode->parentWidget(), "sbBytecode");
    sbBytecodeViewList = view.list;
    sbBytecodeViewReport = view.report;
    tsBytecode = createListPage("Bytecode", lvBytecode, cbBytecodeFilter, view, nullptr);

    Monitor = makeMonitorPages(NB);
    // Being a child of NB is not enough: only widgets passed to addWidget become pages that the
    // stack shows and hides.
    for (QWidget* page : std::initializer_list<QWidget*>{
             tsDefault, tsDatabases, tsDatabase, tsRoutines, tsGlobals, tsBytecode, Monitor.Jobs,
             Monitor.Locks, Monitor.Log, Monitor.PerfMon})
        NB->addWidget(page);
}

// Sets the starting state of the finished window: default page, mask histories, hint switch, view
// styles, and last the window's placement.
void TMainForm::FormCreate()
{
    // Counting from 0, index 4 is "ALL Types", the last of the five entries.
    cbRoutineType->setCurrentIndex(4);
    NB->setCurrentWidget(tsDefault);
    // The long part of a hint reaches the status bar through Qt's status tips; the short
    // part is the tool tip, which the hint switch below lets through or not.
    qApp->installEventFilter(this);

    const SettingsKey key(ControlCenterKey);
    const struct
    {
        QComboBox* box;
        const char* value;
    } masks[] = {{cbRoutinesFilter, "RoutinesFilter"},
                 {cbGlobalsFilter, "GlobalsFilter"},
                 {cbBytecodeFilter, "BytecodeFilter"}};
    // Adding items to an empty combo box makes the first one current and shows it in the edit
    // field. Index -1 and the cleared text undo that, so the box starts blank with the old masks
    // still in its drop-down.
    for (const auto& mask : masks) {
        mask.box->addItems(masksFromText(key.readString(mask.value)));
        mask.box->setCurrentIndex(-1);
        mask.box->setEditText(QString());
    }

    m_showHints = key.readBool("ShowHints", true);
    miShowHints->setChecked(m_showHints);

    // Ties each switchable list to its buttons and its settings value. The style goes through a
    // function because the ObjectListViews have their own setViewStyle, while lvDatabases, a plain
    // tree widget, needs setListViewStyle.
    const struct
    {
        std::function<void(ListViewStyle)> apply;
        QToolButton* listButton;
        QToolButton* reportButton;
        const char* value;
    } views[] = {
        {[this](ListViewStyle s) { lvRoutines->setViewStyle(s); }, sbRoutinesViewList,
         sbRoutinesViewReport, "RoutinesView"},
        {[this](ListViewStyle s) { lvGlobals->setViewStyle(s); }, sbGlobalsViewList,
         sbGlobalsViewReport, "GlobalsView"},
        {[this](ListViewStyle s) { lvBytecode->setViewStyle(s); }, sbBytecodeViewList,
         sbBytecodeViewReport, "BytecodeView"},
        {[this](ListViewStyle s) { setListViewStyle(*lvDatabases, s); }, sbDatabasesViewList,
         sbDatabasesViewReport, "DatabasesView"},
    };
    for (const auto& view : views) {
        // Any value but 0 means the detailed report, and the fallback of 1 gives the same when
        // nothing is stored.
        const bool report = key.readIntegerOr(view.value, 1) != 0;
        // List and button are set together, so the checked button agrees with the look of the
        // list; the exclusive group unchecks its partner. A stored 0 for "GlobalsView" hides the
        // header of lvGlobals and checks sbGlobalsViewList.
        view.apply(report ? ListViewStyle::Report : ListViewStyle::List);
        (report ? view.reportButton : view.listButton)->setChecked(true);
    }
    // Comes after the constructor's resize, so a restored placement replaces the default of 800 by
    // 560.
    platform::restoreWindowPlacement(this, ControlCenterKey);
}

} // namespace oskra::controlcenter
