// TMainForm's construction, in the order of a Qt MDI main window: the connection and the
// stored settings (FormCreate), actions, menus, the tool bar, the widgets, the timers and
// the wiring. Routine commands are in MainFormRoutines.cpp, the rest in MainFormCommands.cpp.
#include "routineeditor/MainForm.h"

#include "debugger/DebugViews.h"

#include "platform/ApplicationIdle.h"
#include "platform/DropDownComboBox.h"
#include "platform/HintedAction.h"
#include "platform/RecentlyUsedList.h"
#include "platform/ThemedIcon.h"
#include "platform/WindowPlacement.h"
#include "qtbinding/OskConnectBinding.h"
#include "qtbinding/ReplyOverdueQuestion.h"
#include "routineeditor/ChildForm.h"
#include "routineeditor/SetupEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oskra::routineeditor {

using platform::ApplicationIdle;
using platform::RecentlyUsedList;

namespace {

const char* const Title = "Oskra Routine Editor";

} // namespace

// The order of these calls matters. FormCreate comes first because the actions and list fonts take
// their state from Settings. Menus and tool bar place actions that must already exist,
// createWidgets hands the Recently Used menu to MRUManager, and connectSignals needs the actions,
// widgets and timers made before it.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle(Title);
    FormCreate();
    createActions();
    createMenus();
    createToolBar();
    createWidgets();
    createTimers();
    connectSignals();
    createCompileCommands();
    createSearchCommands();
    createDebugger();
    // The size for a window with no stored placement; it has to precede the restore, which would
    // otherwise be overwritten.
    resize(788, 574);
    // Where the window was when it last closed; the tool bar comes back shown, as its
    // menu item says.
    platform::restoreWindowPlacement(this, routineEditorKey().path());
    ToolBar->setVisible(miViewToolbar->isChecked());
}

TMainForm::~TMainForm()
{
    // The idle callback captures this and calls AppIdle, so it goes first, before the objects
    // AppIdle might touch are taken down.
    m_idle.reset();
    // The views show the session; they go before it.
    delete BreakpointsForm.data();
    // Deleting a null pointer does nothing, so a view that does not exist at this point needs no
    // check.
    delete WatchesForm.data();
    delete StackForm.data();
    delete SVNForm.data();
    // Editor windows go before the connection and the default highlighter.
    for (TChildForm* window : ChildForms())
        delete window->SubWindow();
    // The binding was built on *m_connect, so it is released by hand here while the connection is
    // still alive, rather than left to the order in which members are destroyed.
    m_binding.reset();
}

// Sets up what the rest of the constructor relies on: the stored settings, the default
// highlighter, and the connection with the objects built on it. No widgets are created here.
void TMainForm::FormCreate()
{
    // Qt can add the application's display name to window titles; with an empty one the titles
    // stay as they are set.
    QApplication::setApplicationDisplayName(QString());
    // Read before any action or widget exists, since createActions and createWidgets take check
    // marks and the list font from it.
    Settings = EditorSettings::read();
    DefaultSynHighlighter = std::make_unique<TSynMumpsMAC>();
    // Shipped colours first, stored ones second: loadColors uses the current colour as its
    // default, so an attribute the user never changed keeps the shipped one.
    applyDefaultColors(*DefaultSynHighlighter);
    loadColors(*DefaultSynHighlighter);
    m_connect = std::make_unique<TOskConnect>();
    // Output belongs to the request that binds its own handler (a compilation, a routine
    // read); what arrives at other times is dropped.
    m_connect->OnTerminalOutput = [](TOskConnect*, const std::string&) {};
    // Built on the connection and owned by the window. m_access is only a pointer to the access in
    // use, and it starts out at this one.
    m_ownAccess = std::make_unique<OskConnectRoutineAccess>(*m_connect);
    m_access = m_ownAccess.get();
    m_binding = std::make_unique<qtbinding::OskConnectBinding>(*m_connect, this);
    m_binding->setErrorParent(this);
    // Made last, once the settings, the connection and the access that idle work may need are in
    // place.
    m_idle = std::make_unique<ApplicationIdle>([this] { AppIdle(); });
}

// Swaps the route by which routines are reached; null goes back to the window's own access. The
// pointer is stored without taking ownership, so the caller must keep the object alive until it is
// replaced or the window is gone.
void TMainForm::SetAccess(RoutineAccess* access)
{
    m_access = access ? access : m_ownAccess.get();
}

namespace {

using platform::makeAction;

} // namespace

void TMainForm::createActions()
{
    // Shortens the calls below by supplying the window as parent. Leaving out the last argument
    // gives an action with no shortcut. The object name matters as well as the text: createToolBar
    // finds the debugger's actions by it.
    auto make = [this](const char* name, const QString& text, const QString& hint,
                       const QKeySequence& keys = {}) {
        return makeAction(this, name, text, hint, keys);
    };
    miNew = make("miNew", "&New", "New Routine| Create new editor window with empty routine",
                 QKeySequence("Ctrl+N"));
    miOpen =
        make("miOpen", "&Open...", "Open Routine| Open existing routine", QKeySequence("Ctrl+O"));
    miSave = make("miSave", "&Save", "Save Routine| Save current routine to database",
                  QKeySequence("Ctrl+S"));
    miSaveAs =
        make("miSaveAs", "Save &As...", "Save As| Save current routine using different name");
    miSaveAll =
        make("miSaveAll", "Save All", "Save All Routines| Save all modified routines to database");
    miImportRoutines = make("miImportRoutines", "Import Routines...",
                            "Import Routines| Select file on local computer to import routines.");
    miImportGlobals = make("miImportGlobals", "Import Globals...",
                           "Import Globals| Select file on local computer to import globals.");
    miImportBytecode = make("miImportBytecode", "Import Bytecode...",
                            "Import Bytecode| Select file on local computer to import bytecode.");
    miExportRoutines =
        make("miExportRoutines", "Export Routines...",
             "Export Routines| Select routines and file on local computer to export to.");
    miExportGlobals =
        make("miExportGlobals", "Export Globals...",
             "Export Globals| Select globals and file on local computer to export to.");
    miExportBytecode =
        make("miExportBytecode", "Export Bytecode...",
             "Export Bytecode| Select bytecode and file on local computer to export to.");
    miReconnect =
        make("miReconnect", "&Reconnect...", "Reconnect| Change current database connected to");
    miPrint = make("miPrint", "Print...", "Print| Print current opened routine's text",
                   QKeySequence("Ctrl+P"));
    miPrintPreview =
        make("miPrintPreview", "Print Preview...", "Print| Preview current routine and print");
    miExit = make("miExit", "&Exit", "Exit| Exit Routine Editor");

    miUndo = make("miUndo", "Undo", "Undo| Undo last text change", QKeySequence("Ctrl+Z"));
    miRedo =
        make("miRedo", "Redo", "Redo| Redo previous text change", QKeySequence("Shift+Ctrl+Z"));
    miCut = make("miCut", "Cut", "Cut| Cut current selection to clipboard", QKeySequence("Ctrl+X"));
    miCopy =
        make("miCopy", "Copy", "Copy| Copy current selection to clipboard", QKeySequence("Ctrl+C"));
    miPaste = make("miPaste", "Paste", "Paste| Paste to routine text from clipboard",
                   QKeySequence("Ctrl+V"));
    miSelectAll = make("miSelectAll", "Select All", "Select All| Select entire routine text",
                       QKeySequence("Ctrl+A"));
    miSearch = make("miSearch", "Search..", "Search| Search text in current routine",
                    QKeySequence("Ctrl+F"));
    miSearchInFiles = make("miSearchInFiles", "Search in Files...",
                           "Search in Files| Search text inside routines in database");
    miReplace = make("miReplace", "Replace...",
                     "Replace| Search and replace text in current routine", QKeySequence("Ctrl+R"));
    miSearchAgain = make("miSearchAgain", "Search Again", "Search Again| Continue search in text.",
                         QKeySequence("F3"));

    miViewToolbar = make("miViewToolbar", "Toolbar", "Toolbar| Show or hide toolbar");
    miOutputWindow = make("miOutputWindow", "Output Window",
                          "Tools| Show or hide compilation and search panels");
    miViewStatusBar = make("miViewStatusBar", "Status Bar", "Status Bar| Show or hide status bar");
    miViewOther =
        make("miViewOther", "Other Source...",
             "View Other Source| Switch to pair source (MAC->INT or INT->MAC)", QKeySequence("F6"));
    miShowSpecial = make("miShowSpecial", "Show Special Chars",
                         "Show Special| Show or hide special characters in rotine text");
    miOptions = make("miOptions", "Options...", "Options| Show current editor options");
    miShowHints = make("miShowHints", "Show hints", "Show Hints| Show or hide toolbar hints");
    // All four start checked, to agree with a window whose parts are shown at first; miShowHints
    // is then corrected from the settings below. Nothing is connected yet, so setting the marks
    // runs no command.
    for (QAction* toggle : {miViewToolbar, miOutputWindow, miViewStatusBar, miShowHints}) {
        toggle->setCheckable(true);
        toggle->setChecked(true);
    }
    // setCheckable has to come first, because Qt ignores setChecked on an action that is not
    // checkable.
    miShowSpecial->setCheckable(true);
    miShowSpecial->setChecked(Settings.ShowSpecialChars);
    miShowHints->setChecked(Settings.ShowHints);

    miCompileSelected =
        make("miCompileSelected", "Compile Current", "Compile| Compile current routine to bytecode",
             QKeySequence("Ctrl+F9"));
    miCompileAll =
        make("miCompileAll", "Compile All", "Compile All| Compile all opened routines to bytecode");

    // One row of the Debug menu. The members are in the order name, text, keys, hint, which
    // differs from the parameter order of make, where the hint comes before the keys.
    struct DebugItem
    {
        const char* name;
        const char* text;
        const char* keys;
        const char* hint;
    };
    // The rows stand in menu order, and a row of null pointers marks a separator. The names miRun,
    // miPause, miStepOver and miStepInto are also looked up by createToolBar, so renaming one here
    // would leave its button without an action.
    static const DebugItem debugItems[] = {
        {"miAttach", "Attach to Process...", "", "Attach| Attach to running process"},
        {"miRun", "&Run", "F9", "Run (F9)| Continue process to run"},
        {"miPause", "Pause", "", "Pause| Pause debugged process"},
        {"miReset", "Reset", "Ctrl+F2", "Reset| Stop debugged process"},
        {"miDetach", "Detach", "", "Detach| Detach from debugged process"},
        {nullptr, nullptr, nullptr, nullptr},
        {"miToggleBreakpoint", "Toggle Breakpoint", "F5",
         "Toggle Breakpoint| Set or clear breakpoint"},
        {"miViewBreakpoints", "View Breakpoints...", "Ctrl+Alt+B", "Breakpoints| Show breakpoints"},
        {"miViewStack", "View Stack...", "Ctrl+Alt+S", "Stack| Show call stack"},
        {"miViewSysVars", "View System Variables...", "Ctrl+Alt+V",
         "System Variables| Show system variables"},
        {"miViewWatches", "View Watches...", "Ctrl+Alt+W", "Watches| Show watches"},
        {"miAddWatch", "Add Watch...", "Ctrl+F5", "Add Watch| Add watch expression"},
        {nullptr, nullptr, nullptr, nullptr},
        {"miStepOver", "Step Over", "F8", "Step Over (F8)| Step debugged process over stack level"},
        {"miStepInto", "Step Into", "F7", "Step Into (F7)| Step debugged process into stack level"},
        {"miRunToCursor", "Run to Cursor", "F4", "Run to Cursor| Run debugged process to cursor"},
    };
    for (const DebugItem& item : debugItems) {
        if (!item.name) {
            // The separator is kept in the list as a null entry so that createMenus can rebuild
            // the grouping. Every loop over DebugActions must therefore test for null before using
            // an entry.
            DebugActions << nullptr;
            continue;
        }
        QAction* action = make(item.name, item.text, item.hint, QKeySequence(item.keys));
        DebugActions << action;
    }

    miTile = make("miTile", "&Tile", "Tile| Show editor windows tiled");
    miCascade = make("miCascade", "Cascade", "Cascade| Show editor windows cascading");
    miClose = make("miClose", "Close", "Close| Close current editor window");
    miCloseAll = make("miCloseAll", "Close All", "Close All| Close all opened editor windows");
    miWindowList =
        make("miWindowList", "Window List...",
             "Window List | Show list of all opened windows with routines.", QKeySequence("F11"));
    miHelpLang = make("miHelpLang", "Oskra Language Guide",
                      "|Show online documentation - Oskra Language Guide.");
    miHelpAdv = make("miHelpAdv", "Oskra Advanced Guide",
                     "|Show online documentation - Oskra Advanced Guide.");
    miDazavUvevuHelp = make("miDazavUvevuHelp", "Dazav Uvevu Help",
                            "|Show online documentation -about Dazav Uvevu.");
    // The item is still created, added to the Help menu and connected, but hidden and disabled, so
    // the user neither sees nor triggers it.
    miDazavUvevuHelp->setVisible(false);
    miDazavUvevuHelp->setEnabled(false);
    miAbout = make("miAbout", "&About...", "About| Show information about Routine Editor");
    // createMenus puts this action in no menu; the tool bar's sbReload is what triggers it.
    miReload = make("miReload", "Reload",
                    "Reload| Reload current routine from database ignoring made changes");

    // Import, export, search, compile and the debugger arrive with their own commands;
    // their items keep their places meanwhile.
    for (QAction* later : {miImportRoutines, miImportGlobals, miImportBytecode, miExportRoutines,
                           miExportGlobals, miExportBytecode, miSearch, miSearchInFiles, miReplace,
                           miSearchAgain, miCompileSelected, miCompileAll})
        later->setEnabled(false);
    // Disabled before createToolBar runs, so the debugger's buttons come up disabled too, as each
    // button copies its action's state.
    for (QAction* action : DebugActions) {
        if (action)
            action->setEnabled(false);
    }
}

void TMainForm::createMenus()
{
    // Makes one top-level menu. The hint has the form "short| long", and only the part after the
    // bar becomes the status tip: "Edit| Edit operations: copy, paste, search etc." shows "Edit
    // operations: copy, paste, search etc.". trimmed removes the blank after the bar.
    auto menu = [this](const char* name, const QString& text, const QString& hint) {
        QMenu* created = menuBar()->addMenu(text);
        created->setObjectName(name);
        created->menuAction()->setStatusTip(hint.section('|', 1).trimmed());
        created->setToolTipsVisible(false);
        return created;
    };
    miFile = menu("miFile", "&File", "File| File operations: open, save etc.");
    miFile->addActions({miNew, miOpen, miSave, miSaveAs, miSaveAll});
    miFile->addSeparator();
    // Submenus are made through miFile rather than the helper, which would put them on the menu
    // bar.
    Import1 = miFile->addMenu("Import");
    Import1->setObjectName("Import1");
    Import1->addActions({miImportRoutines, miImportGlobals, miImportBytecode});
    Export1 = miFile->addMenu("Export");
    Export1->setObjectName("Export1");
    Export1->addActions({miExportRoutines, miExportGlobals, miExportBytecode});
    miFile->addSeparator();
    miFile->addAction(miReconnect);
    miFile->addSeparator();
    miFile->addActions({miPrint, miPrintPreview});
    miFile->addSeparator();
    // Left empty here; createWidgets hands it to MRUManager, so this has to run before
    // createWidgets.
    miRecentlyUsed = miFile->addMenu("Recently Used");
    miRecentlyUsed->setObjectName("miRecentlyUsed");
    miRecentlyUsed->menuAction()->setStatusTip("Show most recently used routines list");
    miFile->addAction(miExit);

    miEdit = menu("miEdit", "&Edit", "Edit| Edit operations: copy, paste, search etc.");
    miEdit->addActions({miUndo, miRedo});
    miEdit->addSeparator();
    miEdit->addActions({miCut, miCopy, miPaste});
    miEdit->addSeparator();
    miEdit->addAction(miSelectAll);
    miEdit->addSeparator();
    miEdit->addActions({miSearch, miSearchInFiles, miReplace, miSearchAgain});

    Options1 = menu("Options1", "&View", "View| Show additional information and options");
    Options1->addActions({miViewToolbar, miOutputWindow, miViewStatusBar, miViewOther});
    Options1->addSeparator();
    Options1->addAction(miShowSpecial);
    Options1->addSeparator();
    Options1->addActions({miOptions, miShowHints});

    miCompile = menu("miCompile", "&Compile", "Compile| Compile current opened routine (s)");
    miCompile->addActions({miCompileSelected, miCompileAll});

    miDebug = menu("miDebug", "&Debug", "Debug| Run, stop, step debugged process.");
    // Follows the order of the table in createActions, where the null entries become separators:
    // attach to detach, breakpoints and views, then stepping.
    for (QAction* action : DebugActions) {
        if (action)
            miDebug->addAction(action);
        else
            miDebug->addSeparator();
    }

    miWindow = menu("miWindow", "&Window", "Windows| Show current editor windows");
    miWindow->addActions({miTile, miCascade, miClose, miCloseAll});
    // The separator is kept in a member and given a name so that it can be found again as a
    // position within the Window menu.
    miWindowSep = miWindow->addSeparator();
    miWindowSep->setObjectName("miWindowSep");
    miWindow->addAction(miWindowList);
    // An exclusive group allows one checked action at a time, which suits a list where one window
    // is current. The group starts empty and belongs to the main window.
    m_windowItems = new QActionGroup(this);
    m_windowItems->setExclusive(true);

    miHelp = menu("miHelp", "&Help", "Help| Help on Oskra Routine Editor");
    miHelp->addActions({miHelpLang, miHelpAdv, miDazavUvevuHelp});
    miHelp->addSeparator();
    miHelp->addAction(miAbout);
}

// Builds the buttons from actions that already exist, so createActions must have run. A button
// holds no command of its own: it triggers its action and follows that action's enabled state,
// which keeps menu and tool bar in agreement.
void TMainForm::createToolBar()
{
    ToolBar = addToolBar("Toolbar");
    ToolBar->setObjectName("ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setIconSize(QSize(20, 20));
    QStyle* look = style();
    // Takes a theme icon name together with the style's standard picture to fall back on, for
    // desktops whose icon theme has no such icon.
    auto themed = [this](const char* themeName, QStyle::StandardPixmap fallback) {
        return platform::themedIcon(themeName, this, fallback);
    };
    // Makes one button and ties it to its action. With a null action it only gets its name, icon
    // and event filter, and the caller has to add tips and wiring, as is done for sbTools.
    auto button = [this](const char* name, QAction* action, const QIcon& icon) {
        auto* created = new QToolButton(ToolBar);
        created->setObjectName(name);
        created->setAutoRaise(true);
        created->setIcon(icon);
        if (action) {
            created->setToolTip(action->toolTip());
            created->setStatusTip(action->statusTip());
            // trigger does nothing on a disabled action and emits the same triggered signal as the
            // menu item, so connectSignals needs no separate connection for the button.
            connect(created, &QToolButton::clicked, action, &QAction::trigger);
            // Copies the state at this moment, since the changed signal reports later changes
            // only. Without this line a button of an action disabled in createActions would start
            // out enabled.
            created->setEnabled(action->isEnabled());
            // The button is given as context object, so Qt drops the connection when the button is
            // destroyed and the lambda cannot run with a dangling pointer.
            connect(action, &QAction::changed, created,
                    [created, action] { created->setEnabled(action->isEnabled()); });
        }
        // Sends the button's events through the main window's eventFilter before the button
        // handles them.
        created->installEventFilter(this);
        ToolBar->addWidget(created);
        return created;
    };
    // Finds a debugger action by object name, skipping the null separators. An unknown name gives
    // null, which the button helper accepts.
    auto debugAction = [this](const char* name) {
        for (QAction* action : DebugActions) {
            if (action && action->objectName() == name)
                return action;
        }
        // The cast is needed for the lambda to compile: both returns must have the type QAction*,
        // and a bare nullptr has a type of its own.
        return static_cast<QAction*>(nullptr);
    };
    sbNew = button("sbNew", miNew, themed("document-new", QStyle::SP_FileIcon));
    sbOpen = button("sbOpen", miOpen, themed("document-open", QStyle::SP_DialogOpenButton));
    ToolBar->addSeparator();
    sbSave = button("sbSave", miSave, themed("document-save", QStyle::SP_DialogSaveButton));
    sbSaveAll = button("sbSaveAll", miSaveAll, themed("document-save-all", QStyle::SP_DriveFDIcon));
    sbPrintPreview = button("sbPrintPreview", miPrintPreview,
                            themed("document-print-preview", QStyle::SP_FileDialogContentsView));
    ToolBar->addSeparator();
    sbCut = button("sbCut", miCut, themed("edit-cut", QStyle::SP_DialogDiscardButton));
    sbCopy = button("sbCopy", miCopy, themed("edit-copy", QStyle::SP_FileDialogNewFolder));
    sbPaste = button("sbPaste", miPaste, themed("edit-paste", QStyle::SP_DialogApplyButton));
    ToolBar->addSeparator();
    sbUndo = button("sbUndo", miUndo, themed("edit-undo", QStyle::SP_ArrowBack));
    sbRedo = button("sbRedo", miRedo, themed("edit-redo", QStyle::SP_ArrowForward));
    ToolBar->addSeparator();
    // It has no action because it is a toggle, not a trigger; connectSignals wires its toggled
    // signal instead.
    sbTools = button("sbTools", nullptr, look->standardIcon(QStyle::SP_TitleBarShadeButton));
    sbTools->setCheckable(true);
    // Starts checked to match miOutputWindow. It is set before the signal is connected, so the
    // handler does not run during construction.
    sbTools->setChecked(true);
    sbTools->setToolTip("Tools");
    sbTools->setStatusTip("Show or hide compilation and search panels");
    cbLabel = new platform::DropDownComboBox(ToolBar);
    cbLabel->setObjectName("cbLabel");
    // The user may type a label with an offset that is not in the list. This also creates the line
    // edit whose returnPressed signal connectSignals uses, so it cannot be left out.
    cbLabel->setEditable(true);
    // Typed text is not added to the list, which therefore holds only what the program puts there.
    cbLabel->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box gets a completer by default, which would extend a label while it is
    // being typed. Removing it leaves the text as entered.
    cbLabel->setCompleter(nullptr);
    cbLabel->setMaxVisibleItems(16);
    cbLabel->setFixedWidth(189);
    cbLabel->setToolTip("Go to Label + Offset");
    cbLabel->setStatusTip("Enter label name and offset (optionally) to go to");
    cbLabel->installEventFilter(this);
    ToolBar->addWidget(cbLabel);
    sbCompile = button("sbCompile", miCompileSelected, themed("run-build", QStyle::SP_CommandLink));
    sbReload = button("sbReload", miReload, themed("view-refresh", QStyle::SP_BrowserReload));
    ToolBar->addSeparator();
    // Looked up by name because the debugger's actions live in DebugActions and not in members of
    // their own.
    sbRun = button("sbRun", debugAction("miRun"), look->standardIcon(QStyle::SP_MediaPlay));
    sbPause = button("sbPause", debugAction("miPause"), look->standardIcon(QStyle::SP_MediaPause));
    sbF8 =
        button("sbF8", debugAction("miStepOver"), look->standardIcon(QStyle::SP_MediaSkipForward));
    sbF7 =
        button("sbF7", debugAction("miStepInto"), look->standardIcon(QStyle::SP_MediaSeekForward));
}

// Builds the central area and the status bar: editor windows above, the output pages with their
// tabs below, and a splitter between them. It relies on Settings for the font and on the Recently
// Used menu, so FormCreate and createMenus come first.
void TMainForm::createWidgets()
{
    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName("MdiArea");
    // Orders the editor windows by creation, so moving to the next or previous one follows a fixed
    // sequence, not the one in which they were last used.
    MdiArea->setActivationOrder(QMdiArea::CreationOrder);
    MdiArea->setBackground(palette().brush(QPalette::Dark));

    BottomDocPanel = new QWidget(this);
    BottomDocPanel->setObjectName("BottomDocPanel");
    auto* bottom = new QVBoxLayout(BottomDocPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    NB = new QStackedWidget(BottomDocPanel);
    NB->setObjectName("NB");
    // Made before the list pages because their context menu handler shows it. Both pages share
    // this one menu.
    pmSearchCompile = new QMenu(this);
    pmSearchCompile->setObjectName("pmSearchCompile");
    // Makes one output page, in the editor's font so that routine text lines up as it does in an
    // editor window, and adds it to the stack.
    auto list = [this](const char* name) {
        auto* created = new QListWidget(NB);
        created->setObjectName(name);
        created->setFont(editorFont(Settings));
        created->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu opens only when it has entries, which avoids an empty popup. The signal carries
        // a local position, while popup expects screen coordinates, hence mapToGlobal.
        connect(created, &QWidget::customContextMenuRequested, this,
                [this, created](const QPoint& point) {
                    if (!pmSearchCompile->isEmpty())
                        pmSearchCompile->popup(created->mapToGlobal(point));
                });
        NB->addWidget(created);
        return created;
    };
    // The pages are added in the same order as the tabs below, so index 0 is Compile and index 1
    // is Search in both the stack and the tab bar. Keep the two orders together when adding a
    // page.
    lbCompile = list("lbCompile");
    lbSearch = list("lbSearch");
    TabSet1 = new QTabBar(BottomDocPanel);
    TabSet1->setObjectName("TabSet1");
    // Draws the tabs for a bar that sits below its pages, which is where the layout puts it.
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->addTab("Compile");
    TabSet1->addTab("Search");
    bottom->addWidget(NB, 1);
    bottom->addWidget(TabSet1);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->addWidget(MdiArea);
    Splitter1->addWidget(BottomDocPanel);
    // Only the editor area has a stretch factor, so it takes the extra height when the window
    // grows while the output panel tends to keep its own.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setSizes({440, 103});
    // Stops the user from dragging either part down to nothing; the output panel is hidden by its
    // menu item or button instead.
    Splitter1->setChildrenCollapsible(false);
    setCentralWidget(Splitter1);

    // Minimum widths of the three status panels. A 0 marks the one that takes the remaining space:
    // it gets stretch 1 and no minimum, while the panels of 80 and 100 get stretch 0.
    const int widths[] = {80, 100, 0};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        // The conditional operator binds more loosely than the bar, so the third panel gets left
        // and vertically centred together, and the first two are centred both ways.
        StatusPanels[i]->setAlignment(i < 2 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        if (widths[i])
            StatusPanels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(StatusPanels[i], widths[i] ? 0 : 1);
    }
    statusBar()->setObjectName("StatusBar");
    statusBar()->setSizeGripEnabled(true);

    MRUManager = new RecentlyUsedList(this);
    MRUManager->setObjectName("MRUManager");
    // The list fills the submenu made in createMenus. The menu is set before the load, so it is
    // already known when the stored entries come in.
    MRUManager->setMenu(miRecentlyUsed);
    MRUManager->load(routineEditorKey().path());
}

// Creates the timers without starting any of them. Timer1, ConnectTimer and ToFocus are
// single-shot: each start gives one timeout. CheckUpdate and DebugWait repeat, every 3000 and 50
// milliseconds, until they are stopped.
void TMainForm::createTimers()
{
    auto timer = [this](const char* name, int interval, bool once) {
        auto* created = new QTimer(this);
        created->setObjectName(name);
        created->setInterval(interval);
        created->setSingleShot(once);
        return created;
    };
    Timer1 = timer("Timer1", 20, true);
    ConnectTimer = timer("ConnectTimer", 200, true);
    ToFocus = timer("ToFocus", 5, true);
    CheckUpdate = timer("CheckUpdate", 3000, false);
    DebugWait = timer("DebugWait", 50, false);
}

void TMainForm::connectSignals()
{
    // The three timers are passed by pointer, so createTimers has to run before this.
    qtbinding::askWhenReplyOverdue(*m_connect, this, {CheckUpdate, DebugWait, ConnectTimer});
    // The connections from here on are made on actions, so a menu item, its shortcut and its tool
    // bar button all end in the same handler.
    connect(miNew, &QAction::triggered, this, &TMainForm::miNewClick);
    connect(miOpen, &QAction::triggered, this, &TMainForm::miOpenClick);
    connect(miSave, &QAction::triggered, this, &TMainForm::miSaveClick);
    connect(miSaveAs, &QAction::triggered, this, &TMainForm::miSaveAsClick);
    connect(miSaveAll, &QAction::triggered, this, &TMainForm::miSaveAllClick);
    connect(miReconnect, &QAction::triggered, this, &TMainForm::miReconnectClick);
    connect(miPrint, &QAction::triggered, this, &TMainForm::PrintClick);
    connect(miPrintPreview, &QAction::triggered, this, &TMainForm::PrintPreviewClick);
    connect(miExit, &QAction::triggered, this, &TMainForm::miExitClick);
    connect(miUndo, &QAction::triggered, this, &TMainForm::miUndoClick);
    connect(miRedo, &QAction::triggered, this, &TMainForm::miRedoClick);
    connect(miCut, &QAction::triggered, this, &TMainForm::miCutClick);
    connect(miCopy, &QAction::triggered, this, &TMainForm::miCopyClick);
    connect(miPaste, &QAction::triggered, this, &TMainForm::miPasteClick);
    connect(miSelectAll, &QAction::triggered, this, &TMainForm::miSelectAllClick);
    // For the checkable items triggered is used, not toggled: it fires when the user acts or
    // trigger is called, but not when code calls setChecked. A handler can thus correct a check
    // mark without being called again.
    connect(miViewToolbar, &QAction::triggered, this, &TMainForm::miViewToolbarClick);
    connect(miOutputWindow, &QAction::triggered, this, &TMainForm::miOutputWindowClick);
    // Unlike the actions, this button is wired through toggled, which also fires when code changes
    // its state with setChecked. The handler is shared with miOutputWindow, so keep this
    // difference in mind when syncing the two.
    connect(sbTools, &QToolButton::toggled, this, &TMainForm::miOutputWindowClick);
    connect(miViewStatusBar, &QAction::triggered, this, &TMainForm::miViewStatusBarClick);
    connect(miViewOther, &QAction::triggered, this, &TMainForm::miViewOtherClick);
    connect(miShowSpecial, &QAction::triggered, this, &TMainForm::miShowSpecialClick);
    connect(miOptions, &QAction::triggered, this, &TMainForm::OptionsClick);
    connect(miShowHints, &QAction::triggered, this, &TMainForm::miShowHintsClick);
    connect(miTile, &QAction::triggered, this, &TMainForm::miTileClick);
    connect(miCascade, &QAction::triggered, this, &TMainForm::miCascadeClick);
    connect(miClose, &QAction::triggered, this, &TMainForm::miCloseClick);
    connect(miCloseAll, &QAction::triggered, this, &TMainForm::miCloseAllClick);
    connect(miWindowList, &QAction::triggered, this, &TMainForm::miWindowListClick);
    connect(miHelpLang, &QAction::triggered, this, &TMainForm::miHelpLangClick);
    connect(miHelpAdv, &QAction::triggered, this, &TMainForm::miHelpAdvClick);
    connect(miDazavUvevuHelp, &QAction::triggered, this, &TMainForm::miDazavUvevuHelpClick);
    connect(miAbout, &QAction::triggered, this, &TMainForm::miAboutClick);
    connect(miReload, &QAction::triggered, this, &TMainForm::sbReloadClick);
    // Connected after the tabs were added: QTabBar emits currentChanged when its first tab becomes
    // current, and that early signal does not reach the handler.
    connect(TabSet1, &QTabBar::currentChanged, this, &TMainForm::TabSet1Click);
    cbLabel->onDropDown = [this] { cbLabelDropDown(); };
    // activated is emitted when the user picks an entry, not when code changes the index, so
    // refilling the list does not make the editor jump.
    connect(cbLabel, &QComboBox::activated, this, &TMainForm::cbLabelChoose);
    // Covers typed text that matches no entry: with NoInsert such text is not added, so pressing
    // Enter has to be caught here.
    connect(cbLabel->lineEdit(), &QLineEdit::returnPressed, this, &TMainForm::cbLabelChoose);
    MRUManager->onEntryChosen = [this](const QString& entry) { MRUManagerClick(entry); };
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    connect(ConnectTimer, &QTimer::timeout, this, &TMainForm::ConnectTimerTimer);
    connect(ToFocus, &QTimer::timeout, this, &TMainForm::ToFocusTimer);
    connect(CheckUpdate, &QTimer::timeout, this, &TMainForm::CheckUpdateTimer);
    connect(DebugWait, &QTimer::timeout, this, &TMainForm::DebugWaitTimer);
    connectTransferCommands();
}

} // namespace oskra::routineeditor
