// TMainForm, the Routine Editor's main window: an MDI frame (QMdiArea) of routine editor
// windows (TChildForm) with the menus, tool bar, label box, status bar and the output
// panel (Compile and Search lists), the timers (welcome, connection check, focus, change
// check, debugger poll), and the routine commands: New, Open, Save, Save As, Save All,
// Close, Close All, Reload, Other Source, the recently-used list and the change check.
// The window owns the program's connection; every routine request goes through
// RoutineQueries over Access(), which tests may route through a recorder. Start-up is in
// RoutineEditorStartup.h; construction in MainForm.cpp, routine commands in
// MainFormRoutines.cpp, the other commands in MainFormCommands.cpp.
#pragma once

#include "connection/Oskconnect.h"
#include "debugger/OskraDebugger.h"
#include "routineeditor/EditorSettings.h"
#include "routineeditor/RoutineAccess.h"
#include "routineeditor/SynHighlighterMumpsMAC.h"
#include "routineeditor/compile/CompileList.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;
class QsciScintilla;

namespace oskra::debugger {
class TBreakpointsForm;
class TStackForm;
class TSVNForm;
class TWatchesForm;
} // namespace oskra::debugger
namespace oskra::platform {
class ApplicationIdle;
class DropDownComboBox;
class RecentlyUsedList;
} // namespace oskra::platform
namespace oskra::qtbinding {
class OskConnectBinding;
}

namespace oskra::routineeditor {

using connection::TOskConnect;

class TChildForm;
class TSaveRoutineForm;
class MainFormDebugHost;
struct SearchInFilesRequest;
struct HelpDocument;

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    TOskConnect& Connection() { return *m_connect; }
    RoutineAccess& Access() { return *m_access; }
    // Routes every routine request through another access (a recorder); null restores.
    void SetAccess(RoutineAccess* access);

    // ---- program state ------------------------------------------------------------
    EditorSettings Settings;
    std::unique_ptr<TSynMumpsMAC> DefaultSynHighlighter;
    std::string LastRoutineType = "INT";
    // "-name" and "-debug" of the command line; acted on after every connection.
    std::string StartRoutineName;
    std::string StartDebugProcess;
    // How long the debugger waits for the console it started to be caught, in ms.
    int ConsoleAttachBound = 60000;
    // The program got no command-line arguments (the Welcome dialog may show).
    bool NoArguments = true;
    // A close of the main window is pending (0: withdrawn).
    int CloseAllowed = 0;
    QPointer<TChildForm> FocusTarget;
    QString CompileText;
    // A save compiled the routine (Compile Routine on Save); Compile Current then does not.
    bool CompiledBySave = false;
    std::string TerminalBuffer;
    // Search state besides the options kept in Settings: the current from-caret state (a
    // repeated search continues from the caret) and the texts of the last search.
    bool SearchFromCaret = false;
    QString SearchText;
    QString ReplaceText;

    // ---- widgets -------------------------------------------------------------------
    QMdiArea* MdiArea;
    QToolBar* ToolBar;
    QToolButton *sbNew, *sbOpen, *sbSave, *sbSaveAll, *sbPrintPreview, *sbCut, *sbCopy, *sbPaste,
        *sbUndo, *sbRedo, *sbTools, *sbCompile, *sbReload, *sbRun, *sbPause, *sbF8, *sbF7;
    platform::DropDownComboBox* cbLabel;
    QLabel* StatusPanels[3];
    QWidget* BottomDocPanel;
    QSplitter* Splitter1;
    QTabBar* TabSet1;
    QStackedWidget* NB;
    QListWidget* lbCompile;
    QListWidget* lbSearch;
    QMenu* pmSearchCompile;
    QAction *miCopyAll, *miCopyLine, *miGoToLine, *miClearList;
    QTimer* Timer1;
    QTimer* ConnectTimer;
    QTimer* ToFocus;
    QTimer* CheckUpdate;
    QTimer* DebugWait;
    platform::RecentlyUsedList* MRUManager;

    // ---- menus and their items ------------------------------------------------------
    QMenu *miFile, *miEdit, *Options1, *miCompile, *miDebug, *miWindow, *miHelp, *Import1, *Export1,
        *miRecentlyUsed;
    QAction *miNew, *miOpen, *miSave, *miSaveAs, *miSaveAll, *miImportRoutines, *miImportGlobals,
        *miImportBytecode, *miExportRoutines, *miExportGlobals, *miExportBytecode, *miReconnect,
        *miPrint, *miPrintPreview, *miExit;
    QAction *miUndo, *miRedo, *miCut, *miCopy, *miPaste, *miSelectAll, *miSearch, *miSearchInFiles,
        *miReplace, *miSearchAgain;
    QAction *miViewToolbar, *miOutputWindow, *miViewStatusBar, *miViewOther, *miShowSpecial,
        *miOptions, *miShowHints;
    QAction *miCompileSelected, *miCompileAll;
    QList<QAction*> DebugActions;
    QAction *miTile, *miCascade, *miClose, *miCloseAll, *miWindowSep, *miWindowList;
    QAction *miHelpLang, *miHelpAdv, *miDazavUvevuHelp, *miAbout;
    QAction* miReload;

    // ---- routine access -----------------------------------------------------------
    bool RoutineExists(const std::string& name, const std::string& type,
                       const std::string& nameSpace);
    std::string ReadRoutineStamp(const std::string& name, const std::string& type,
                                 const std::string& nameSpace);
    void LoadRoutineText(const std::string& name, const std::string& type,
                         const std::string& nameSpace, std::string& stamp, TChildForm& window);
    bool StoreRoutine(const std::string& name, const std::string& type,
                      const std::string& nameSpace, std::string& stamp,
                      const std::vector<std::string>& lines);
    TChildForm* OpenRoutine(const std::string& name, const std::string& type,
                            const std::string& nameSpace);
    TChildForm* FindRoutineWindow(const std::string& name, const std::string& type,
                                  const std::string& nameSpace);
    bool IsRoutineEditable(const std::string& nameSpace, const std::string& name) const;
    void SetupEditor(QsciScintilla& editor);
    void CopyHighlighterColors(TSynCustomHighlighter& target);
    void ApplyRoutineType(TChildForm& window);
    // After the Options dialog: settings and colours to every window, font to the lists.
    void ApplySettingsToWindows();

    // ---- windows ------------------------------------------------------------------
    TChildForm* NewChild();
    QList<TChildForm*> ChildForms() const;
    TChildForm* ActiveChild() const;
    void ActivateChild(TChildForm& window);
    void InsertWindowMenuItem(QAction* item);
    void AddRecentlyUsed(const std::string& entry);
    // Runs a command of a window that talks to the server: the change check and the
    // debugger's poll wait meanwhile, and whatever it raises ends in the error box.
    void RunServerCommand(const std::function<void()>& command);
    // The Close command on one window; false when the user cancelled.
    bool CloseChild(TChildForm& window);
    void GoToLabelOffset(const QString& text);
    // Caption and application title after a connection.
    void SetCaption();
    // ---- the debugger (MainFormDebug.cpp) ---------------------------------------------
    std::unique_ptr<debugger::TOskraDebugger> Debugger;
    QPointer<debugger::TBreakpointsForm> BreakpointsForm;
    QPointer<debugger::TWatchesForm> WatchesForm;
    QPointer<debugger::TStackForm> StackForm;
    QPointer<debugger::TSVNForm> SVNForm;
    // The debugger is in its paused state (editors read-only).
    bool DebuggerPaused() const;
    debugger::DebugQueries& DebugRequests();
    QAction* DebugAction(const char* name) const;
    void AttachToProcess(int pid);
    void ShowSourcePlace(const std::string& place, bool isExecPoint);
    void EndDebugSession();
    // Ends a debug session before the connection goes (Reconnect, Exit): the job is
    // detached while the connection works, and the session ends here in any case.
    void DetachDebugger();
    // Gutter glyphs and line colours of every INT window, put again where they changed.
    void UpdateDebugMarks();
    // The Debug menu's enabled states by the session's state.
    void UpdateDebugActions();
    void CreateStackForm();
    void FocusDebugView(QWidget* view);

public slots:
    void miNewClick();
    void miOpenClick();
    void miSaveClick();
    void miSaveAsClick();
    void miSaveAllClick();
    void miCloseClick();
    bool miCloseAllClick();
    void sbReloadClick();
    void miViewOtherClick();
    void MRUManagerClick(const QString& entry);
    void CheckUpdateTimer();
    void ConnectTimerTimer();
    void Timer1Timer();
    void ToFocusTimer();
    void DebugWaitTimer();
    void AppIdle();
    void miUndoClick();
    void miRedoClick();
    void miCutClick();
    void miCopyClick();
    void miPasteClick();
    void miSelectAllClick();
    void miViewToolbarClick();
    void miOutputWindowClick(bool checked);
    void miViewStatusBarClick();
    void miShowSpecialClick();
    void miShowHintsClick();
    void TabSet1Click(int index);
    void cbLabelDropDown();
    void cbLabelChoose();
    void miWindowListClick();
    void miTileClick();
    void miCascadeClick();
    void miHelpLangClick();
    void miHelpAdvClick();
    void miDazavUvevuHelpClick();
    void miAboutClick();
    void miReconnectClick();
    void miExitClick();
    void OptionsClick();
    void PrintClick();
    void PrintPreviewClick();
    // File | Import and Export (MainFormTransfer.cpp).
    void miImportRoutinesClick();
    void miImportGlobalsClick();
    void miImportBytecodeClick();
    void miExportRoutinesClick();
    void miExportGlobalsClick();
    void miExportBytecodeClick();
    // ---- the debugger (MainFormDebug.cpp) ---------------------------------------------
    void miRunAttachClick();
    void miRunRunClick();
    void miPauseClick();
    void miResetClick();
    void miDetachClick();
    void miStepOverClick();
    void miStepIntoClick();
    void miRuntoCursorClick();
    void miToggleBreakpointClick();
    void miViewBreakpointsClick();
    void miViewStackClick();
    void miViewSVNClick();
    void miViewWatchesClick();
    void miAddWatchClick();
    // The debugger's breakpoint-change event: repaints the line's gutter cell.
    void OnBreakpointChange(const std::string& nameSpace, int line, const std::string& routine);
    // The compile-list writer: the server's output while compiling and the editor's own
    // lines; beyond 500 lines the oldest 100 go.
    void WriteCompileList(const std::string& text);
    // ---- compilation and the output lists (MainFormCompile.cpp) ----------------------
    void miCompileSelectedClick();
    void miCompileAllClick();
    // One compilation with its lines in the compile list; nothing for INC.
    void CompileRoutine(const std::string& name, const std::string& type);
    // The output panel shown at its Compile page.
    void ShowCompilePanel();
    // The commands of pmSearchCompile, on the list of the current page.
    void miCopyAllClick();
    void miCopyLineClick();
    void miGoToLineClick();
    void miClearListClick();
    // Opens the routine line a list line names (nothing for any other line).
    void GoToListLine(QListWidget& list);
    void CopyTextToClipboard(const QString& text);
    // ---- search (MainFormSearch.cpp) ------------------------------------------------
    void miSearchClick();
    void miReplaceClick();
    void miSearchAgainClick();
    void miSearchInFilesClick();
    // Searches or replaces in the active editor window with the search state.
    void FindText(bool replace, bool backwards);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The long part of a hint goes to status panel 2.
    bool event(QEvent* event) override;
    // Tool-bar hints are swallowed while "Show hints" is off.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MainFormDebugHost;
    void FormCreate();
    // Opens a Help menu document, or tells the user it is missing.
    void OpenHelpDocument(const HelpDocument& document);
    void createDebugger();
    // Gutter clicks, markers and the value hint of a new editor window.
    void BindDebugger(TChildForm& window);
    // One debugger command with the poll and the change check stopped; afterwards the poll
    // runs while the job runs and the change check waits while a session exists.
    void runDebugCommand(const std::function<void()>& command);
    void toggleBreakpointIn(TChildForm& window, int line);
    template <typename View> View* addDebugView(QPointer<View>& slot);
    void SynEditMouseMove(TChildForm& window, const QPoint& point);
    void HintTimerTimer(TChildForm& window);
    void createSearchCommands();
    // The dialog procedure of Search and Replace.
    void ShowSearchDialog(bool replace);
    // Writes one search in files into the Search page, with a progress box to cancel it.
    void RunSearchInFiles(const SearchInFilesRequest& request);
    void ShowSearchPage();
    void createActions();
    void createMenus();
    void createToolBar();
    void createWidgets();
    void createTimers();
    void connectSignals();
    void createCompileCommands();
    // Compile Routine on Save: the stored routine is compiled and CompiledBySave set.
    void CompileAfterSave(const std::string& name, const std::string& type);
    // The current date and time and a blank when "Show Date and Time while Compile" is on.
    std::string CompileDatePrefix() const;
    QListWidget* CurrentOutputList() const;
    void connectTransferCommands();
    // The naming dialog of Save, Save As, Save All, Close and Close All: false when the
    // command is abandoned. closeStyle: the overwrite question names NAME alone and the
    // window's type is not applied.
    bool NameRoutineWindow(TChildForm& window, const std::string& presetType, bool closeStyle);
    // Stores a named window as Save does; true on success (modified flag cleared).
    bool SaveChild(TChildForm& window);
    void ApplyEditable(TChildForm& window);
    // Asks to create a routine that does not exist: Yes, No or Cancel.
    int AskCreate(const std::string& name, const std::string& type, const QString& caption,
                  bool withCancel);
    TChildForm* CreateNamedChild(const std::string& name, const std::string& type);
    void ExitRoutine();
    // Ends the program at once (a refused login, a failed reconnect).
    void EndAtOnce();
    // Shows an exception of a routine command in the standard box.
    void showError(const std::exception& error);
    QString editorCaption(const TChildForm& window) const;

    std::unique_ptr<TOskConnect> m_connect;
    std::unique_ptr<OskConnectRoutineAccess> m_ownAccess;
    RoutineAccess* m_access = nullptr;
    std::unique_ptr<qtbinding::OskConnectBinding> m_binding;
    std::unique_ptr<platform::ApplicationIdle> m_idle;
    QActionGroup* m_windowItems;
    // A failed login or reconnect ends the program without the exit questions.
    bool m_endAtOnce = false;
    CompileList m_compileList;
    std::unique_ptr<RoutineAccess> m_debugAccess;
    std::unique_ptr<debugger::DebugQueries> m_debugQueries;
    std::unique_ptr<debugger::DebugHost> m_debugHost;
    // The change check ran before the session paused it.
    bool m_checkPausedBySession = false;
};

} // namespace oskra::routineeditor
