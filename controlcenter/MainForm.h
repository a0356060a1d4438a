// TMainForm, the Control Center's main window: the one connection of the program, the
// tree of server objects (a TNodeTreeModel of node payloads) on the left and the notebook
// of pages on the right. Selecting a node activates its payload; every command of the
// menu, the toolbar and the pages goes to the payload of the selected node. The window
// connects at start and on Reconnect (Select Connection dialog, database, login) and
// keeps the mask lists, the list views' styles and the hint switch in the settings.
#pragma once

#include "controlcenter/ListViews.h"
#include "controlcenter/MonitorNodes.h"
#include "controlcenter/NodeHost.h"
#include "controlcenter/TreeNavigation.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QCheckBox;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeView;
class QTreeWidget;

namespace oskra::connection {
class TOskConnect;
}

namespace oskra::savedconnections {
struct TConnection;
}

namespace oskra::controlcenter {

class TBaseNode;
class ObjectListView;
class TNodeTreeModel;

// The settings key of the program (below the shared store's root).
inline constexpr const char* ControlCenterKey = "ControlCenter";

// A connection given on the command line ("-host", "-address", "-port", "-database"),
// tried before the Select Connection dialog is shown.
struct CCCommandLine
{
    std::string Host;
    std::string Address;
    int Port = 0;
    std::string Database;
    bool given() const { return !Host.empty() || !Address.empty(); }
};
const std::vector<std::string>& controlCenterOptions();
CCCommandLine ParseCCCommandLine(const QStringList& arguments);

class TMainForm : public QMainWindow, public TNodeHost, public TTreeNavigation
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // TNodeHost
    connection::TOskConnect& Connection() override { return *m_connect; }
    QWidget* DialogParent() override { return this; }
    void ShowPage(QWidget* page) override;
    QTimer& PerfMonTimer() override { return *m_perfMonTimer; }
    // TTreeNavigation
    void SelectChild(const QPersistentModelIndex& parent, const QString& caption,
                     bool focusTree) override;

    // The connection at start; false when the program is to end (nothing chosen, the
    // database or the login refused). With a command-line connection that one is tried
    // first.
    bool FormShow(const CCCommandLine& commandLine = {});
    // Set once the window has ended the program (the application's loop is told to quit).
    bool Ended() const { return m_ended; }

    // The payload of the selected node, nullptr when none.
    TBaseNode* SelectedPayload() const;

    TNodeTreeModel* TreeModel;
    QTreeView* TreeView;
    QSplitter* Splitter;
    QStackedWidget* NB;
    QWidget *tsDefault, *tsDatabases, *tsDatabase, *tsRoutines, *tsGlobals, *tsBytecode;
    MonitorPages Monitor;
    QTreeWidget *lvDatabases, *lvDatabase;
    ObjectListView *lvRoutines, *lvGlobals, *lvBytecode;
    QComboBox *cbRoutinesFilter, *cbGlobalsFilter, *cbBytecodeFilter, *cbRoutineType;
    QCheckBox* cbGlobalsSystem;
    QToolButton *sbDatabasesViewList, *sbDatabasesViewReport, *sbRoutinesViewList,
        *sbRoutinesViewReport, *sbGlobalsViewList, *sbGlobalsViewReport, *sbBytecodeViewList,
        *sbBytecodeViewReport;
    QToolButton *sbReconnect, *sbRefresh, *sbDelete, *sbImport, *sbExport, *sbServerConfiguration,
        *sbDatabaseConfiguration;
    QMenu *miFile, *miActions, *miConfigurations, *miHelp;
    QAction *miReconnect, *miRestartServer, *miExporttocsv, *miExit, *miRefresh, *miDelete,
        *miImport, *miExport, *miShowHints, *miServerConfiguration, *miDatabaseConfiguration,
        *miAbout;
    QTimer* ConnectTimer;
    // The pop-up menus of the routines, globals and bytecode lists.
    QMenu *pmRoutines, *pmGlobals, *pmBytecode;
    QAction *pmrEdit, *pmrFirstLine, *pmrCompile, *pmgEdit;

public slots:
    void TreeViewChange(const QModelIndex& current);
    void miReconnectClick();
    void miRefreshClick();
    void miDeleteClick();
    void miImportClick();
    void miExportClick();
    void miShowHintsClick();
    void miRestartServerClick();
    void miServerConfigurationClick();
    void miDatabaseConfigurationClick();
    void miAboutClick();
    void miExitClick();
    void miExporttocsvClick();
    void ConnectTimerTimer();
    void sbDatabasesViewListClick();
    void sbRoutinesViewListClick();
    void sbGlobalsViewListClick();
    void sbBytecodeViewListClick();
    void cbRoutinesFilterClick();
    void cbGlobalsFilterClick();
    void cbBytecodeFilterClick();
    void cbRoutineTypeChange();
    void pmrFirstLineClick();
    void pmrCompileClick();
    // "Edit" of a pop-up menu and a double-click in the routines or globals list.
    void lvObjectsEditClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void createActions();
    void createToolBar();
    void createPages();
    QWidget* createListPage(const char* name, QWidget* list, QComboBox* filter,
                            const ViewButtons& view, QWidget* extra);
    void connectSignals();
    void createObjectListMenus();
    void connectObjectListSignals();

    // Applies the record, arms ConnectTimer and activates; true when active.
    bool activate(const savedconnections::TConnection& record);
    // "zn" into the connection's database. A database the server refuses is reported with
    // the server's error and the session ends: false, and the connection dialog comes again.
    bool enterDatabase();
    // The workstation login; false ends the program.
    bool login();
    void showConnectedCaption();
    void failedToConnect(const QString& name);
    void BuildTree();
    void endProgram();

    // A mask box's Enter or choice: refresh, then remember the mask under the value name.
    void maskChosen(QComboBox* box, const char* valueName);
    // Stores the style the pair of view buttons now shows under the value name; the style.
    ListViewStyle viewButtonClicked(QToolButton* listButton, const char* valueName);
    // Whether the focus is in one of the lists, where Delete acts on the selection.
    bool listHasFocus() const;

    std::unique_ptr<connection::TOskConnect> m_connect;
    QTimer* m_perfMonTimer;
    bool m_ended = false;
    bool m_showHints = true;
};

} // namespace oskra::controlcenter
