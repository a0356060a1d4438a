// The main window at work: connecting at start and on Reconnect, building the tree,
// passing the selection and every command on to the selected node's payload, the mask
// boxes, the view buttons, the hint switch, Restart Server and About.
#include "controlcenter/MainForm.h"

#include "connection/Oskconnect.h"
#include "controlcenter/AboutBox.h"
#include "controlcenter/ControlCenterQueries.h"
#include "controlcenter/DatabaseNames.h"
#include "controlcenter/DatabaseNodes.h"
#include "controlcenter/ListViews.h"
#include "controlcenter/MaskHistory.h"
#include "controlcenter/NodeImages.h"
#include "controlcenter/NodeTreeModel.h"
#include "controlcenter/ObjectListNodes.h"
#include "controlcenter/ObjectListView.h"
#include "controlcenter/config/DatabaseConfigForm.h"
#include "controlcenter/config/ServerConfigForm.h"
#include "controlcenter/objectlists/CsvFile.h"
#include "platform/ByteText.h"
#include "platform/LeadingNumber.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/WindowPlacement.h"
#include "qtbinding/ReplyOverdueQuestion.h"
#include "savedconnections/ApplyConnection.h"
#include "savedconnections/ConnectForm.h"
#include "savedconnections/LoginToServer.h"
#include "transfer/dialogs/SaveDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace oskra::controlcenter {

using platform::SettingsKey;
using savedconnections::TConnectForm;
using savedconnections::TConnection;

namespace {

// Errors of a command are shown in the standard exception box; the window stays.
template <typename Command> void guarded(QWidget* window, Command command)
{
    // Only std::exception and types derived from it are caught here; anything else a command
    // throws passes through to the caller.
    try {
        command();
    } catch (const std::exception& error) {
        platform::showException(window, error);
    }
}

} // namespace

// ---- command line -------------------------------------------------------------------------

const std::vector<std::string>& controlCenterOptions()
{
    static const std::vector<std::string> options{"-host", "-address", "-port", "-database"};
    return options;
}

// Takes the arguments in pairs, so index 0 must be an option and not the program's name, which
// would shift every pair by one. "-host srv -port 5000" gives Host "srv" and Port 5000. An unknown
// option is skipped together with its value, a last option without a value is ignored, and of a
// repeated option the last one counts.
CCCommandLine ParseCCCommandLine(const QStringList& arguments)
{
    CCCommandLine line;
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        const QString& value = arguments[i + 1];
        if (option == "-host")
            line.Host = platform::toBytes(value);
        else if (option == "-address")
            line.Address = platform::toBytes(value);
        else if (option == "-port")
            line.Port = platform::leadingNumber(value);
        else if (option == "-database")
            line.Database = platform::toBytes(value);
    }
    return line;
}

// ---- wiring -------------------------------------------------------------------------------

void TMainForm::connectSignals()
{
    qtbinding::askWhenReplyOverdue(*m_connect, this, {m_perfMonTimer, ConnectTimer});
    // setModel gives a view a new selection model, so the tree's model has to be set before this
    // line runs; the connection does not follow a later change.
    connect(TreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { TreeViewChange(current); });
    connect(miReconnect, &QAction::triggered, this, &TMainForm::miReconnectClick);
    connect(miRestartServer, &QAction::triggered, this, &TMainForm::miRestartServerClick);
    connect(miExporttocsv, &QAction::triggered, this, &TMainForm::miExporttocsvClick);
    connect(miExit, &QAction::triggered, this, &TMainForm::miExitClick);
    connect(miRefresh, &QAction::triggered, this, &TMainForm::miRefreshClick);
    connect(miDelete, &QAction::triggered, this, &TMainForm::miDeleteClick);
    connect(miImport, &QAction::triggered, this, &TMainForm::miImportClick);
    connect(miExport, &QAction::triggered, this, &TMainForm::miExportClick);
    connect(miShowHints, &QAction::triggered, this, &TMainForm::miShowHintsClick);
    connect(miServerConfiguration, &QAction::triggered, this,
            &TMainForm::miServerConfigurationClick);
    connect(miDatabaseConfiguration, &QAction::triggered, this,
            &TMainForm::miDatabaseConfigurationClick);
    connect(miAbout, &QAction::triggered, this, &TMainForm::miAboutClick);
    connect(ConnectTimer, &QTimer::timeout, this, &TMainForm::ConnectTimerTimer);

    // Both buttons of a pair lead to the same slot, which reads the state of the List button.
    // clicked comes only from the user, so setting a button's state in code writes nothing to the
    // settings.
    for (QToolButton* button : {sbDatabasesViewList, sbDatabasesViewReport})
        connect(button, &QToolButton::clicked, this, &TMainForm::sbDatabasesViewListClick);
    for (QToolButton* button : {sbRoutinesViewList, sbRoutinesViewReport})
        connect(button, &QToolButton::clicked, this, &TMainForm::sbRoutinesViewListClick);
    for (QToolButton* button : {sbGlobalsViewList, sbGlobalsViewReport})
        connect(button, &QToolButton::clicked, this, &TMainForm::sbGlobalsViewListClick);
    for (QToolButton* button : {sbBytecodeViewList, sbBytecodeViewReport})
        connect(button, &QToolButton::clicked, this, &TMainForm::sbBytecodeViewListClick);

    // A choice from the drop-down list; Enter in the box, like the Delete key in a list,
    // is taken in eventFilter (installed on the application in FormCreate).
    connect(cbRoutinesFilter, &QComboBox::activated, this, &TMainForm::cbRoutinesFilterClick);
    // activated is emitted for the user's choice, not for changes made in code, so maskChosen can
    // refill a box without starting itself again.
    connect(cbGlobalsFilter, &QComboBox::activated, this, &TMainForm::cbGlobalsFilterClick);
    connect(cbBytecodeFilter, &QComboBox::activated, this, &TMainForm::cbBytecodeFilterClick);
    connect(cbRoutineType, &QComboBox::activated, this, &TMainForm::cbRoutineTypeChange);
}

// Installed on the application, this sees the events of every object before the object does, those
// of dialogs included, so each branch first tests whom the event is for. Returning true ends the
// event there.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !m_showHints) {
        // Hints are swallowed only for widgets of this window; a dialog is a window of its own and
        // keeps its hints.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this)
            return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key is taken only when it goes to one of the three object lists. Elsewhere, as in a
        // mask box, Delete keeps its usual meaning.
        if (key == Qt::Key_Delete && (lvRoutines->holds(watched) || lvGlobals->holds(watched) ||
                                      lvBytecode->holds(watched))) {
            miDeleteClick();
            return true;
        }
        // The key is consumed after the refresh, because the combo box's own handling of Enter can
        // emit activated as well and would run the same mask twice.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == cbRoutinesFilter->lineEdit()) {
                cbRoutinesFilterClick();
                return true;
            }
            if (watched == cbGlobalsFilter->lineEdit()) {
                cbGlobalsFilterClick();
                return true;
            }
            if (watched == cbBytecodeFilter->lineEdit()) {
                cbBytecodeFilterClick();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A close by the user saves the placement; a close that comes from endProgram does not.
    if (!m_ended)
        platform::saveWindowPlacement(this, ControlCenterKey);
    QMainWindow::closeEvent(event);
}

// ---- connecting ---------------------------------------------------------------------------

bool TMainForm::activate(const TConnection& record)
{
    // SetActive takes no connection data, so the record must be in m_connect before it is called.
    savedconnections::applyConnection(record, *m_connect);
    ConnectTimer->start();
    try {
        m_connect->SetActive(true);
    } catch (...) {
        // A failed activation shows in Active, reported by the caller.
    }
    // The state of the connection is the result, so a thrown error and a silent failure look the
    // same to the callers, which show the message themselves.
    return m_connect->GetActive();
}

void TMainForm::failedToConnect(const QString& name)
{
    platform::showMessage(nullptr, windowTitle(), "Failed to connect to " + name,
                          QMessageBox::Critical);
}

bool TMainForm::enterDatabase()
{
    // An empty text means that the server accepted the switch; otherwise the text is the reason
    // shown to the user.
    const std::string error =
        ControlCenterQueries(*m_connect).switchNamespace(m_connect->NameSpace);
    if (error.empty())
        return true;
    platform::showMessage(nullptr, windowTitle(),
                          "Cannot open database " + platform::toQString(m_connect->NameSpace) +
                              ".\n\n" + platform::toQString(error),
                          QMessageBox::Critical);
    try {
        // The session is closed and not left open in some other database. It also lets
        // miReconnectClick see that no session remains if the user then cancels the dialog.
        m_connect->SetActive(false);
    } catch (...) {
        // The session is given up either way.
    }
    return false;
}

bool TMainForm::login()
{
    return savedconnections::LoginToServer(*m_connect, m_connect->NameSpace, this);
}

void TMainForm::showConnectedCaption()
{
    // The host name goes first; the address appears in the caption only when the host is empty.
    const std::string& server =
        m_connect->GetHost().empty() ? m_connect->GetServerAddress() : m_connect->GetHost();
    const QString caption = "Oskra Control Center @ " + platform::toQString(server);
    setWindowTitle(caption);
    QApplication::setApplicationDisplayName(caption);
}

void TMainForm::endProgram()
{
    // Must be set before close(), whose closeEvent reads it. QApplication::exit does nothing while
    // no event loop is running, as may be the case during start, so the caller of FormShow has to
    // go by its false result or by Ended().
    m_ended = true;
    m_perfMonTimer->stop();
    QApplication::exit(0);
    close();
}

bool TMainForm::FormShow(const CCCommandLine& commandLine)
{
    // The window is painted only when events are processed; without this it could stay blank while
    // the connection attempt below blocks.
    show();
    QApplication::processEvents();
    bool connected = false;
    // The command-line connection gets one try. If either the connection or its database fails,
    // connected is false and the dialog below takes over.
    if (commandLine.given()) {
        TConnection record;
        record.Host = platform::toQString(commandLine.Host);
        record.Address = platform::toQString(commandLine.Address);
        record.Port = QString::number(commandLine.Port);
        record.Database = platform::toQString(commandLine.Database);
        connected = activate(record);
        // The message names the host, or the address when there is no host, as in "srv:5000". A
        // port not given shows as 0.
        if (!connected)
            failedToConnect((record.Host.isEmpty() ? record.Address : record.Host) + ":" +
                            record.Port);
        else
            connected = enterDatabase();
    }
    if (!connected) {
        // The loop is left only with an active session in its database, or by ending the program
        // when the user cancels or no record can be read. Each failure shows its message and
        // brings the same dialog again.
        TConnectForm dialog(this);
        for (;;) {
            TConnection record;
            if (dialog.exec() != QDialog::Accepted || !dialog.GetConnection(record)) {
                endProgram();
                return false;
            }
            if (!activate(record))
                failedToConnect(record.Name);
            else if (enterDatabase())
                break;
        }
    }
    // The login comes last because it is for the database just entered. A refusal ends the program
    // and does not lead back to the dialog.
    if (!login()) {
        endProgram();
        return false;
    }
    showConnectedCaption();
    // An error while the tree is built is shown, but the window stays open and the start still
    // counts as successful.
    guarded(this, [this] { BuildTree(); });
    return true;
}

// The old session is closed only after the dialog is accepted, so cancelling at once leaves
// session and tree as they were. After that point every failed attempt returns to the dialog with
// no session to fall back on.
void TMainForm::miReconnectClick()
{
    TConnectForm dialog(this);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            break;
        // Stopped before the session closes, so that no tick of the performance timer falls
        // between the old session and the new one.
        m_perfMonTimer->stop();
        try {
            m_connect->SetActive(false);
        } catch (...) {
            // The old session is gone either way.
        }
        TConnection record;
        if (!dialog.GetConnection(record))
            break;
        if (!activate(record)) {
            failedToConnect(record.Name);
            continue;
        }
        if (!enterDatabase())
            continue;
        if (!login()) {
            endProgram();
            return;
        }
        showConnectedCaption();
        guarded(this, [this] { BuildTree(); });
        break;
    }
    // Reached by cancelling or after success. With the old or the new session active the program
    // goes on; cancelling after a failed attempt, or a record that cannot be read, leaves none,
    // and the program ends.
    if (!m_connect->GetActive())
        endProgram();
}

// ---- the tree -----------------------------------------------------------------------------

void TMainForm::BuildTree()
{
    // While the tree is disabled, selection changes activate nothing.
    TreeView->setEnabled(false);
    TreeModel->clear();
    TreeView->setEnabled(true);

    ControlCenterQueries queries(*m_connect);
    auto databases =
        std::make_unique<TDatabases>(*this, *this, *tsDatabases, *lvDatabases, queries);
    // Ownership moves to the model in the next statement, so this plain pointer is kept for the
    // calls that follow. The payload can be given its index only once the node exists.
    TDatabases* list = databases.get();
    const QModelIndex root = TreeModel->addNode({}, "Databases", std::move(databases));
    list->SetTreeNode(root);

    // The position of the connection's database in the list. With three names and wanted 1, the
    // second node is remembered; a value that matches no position leaves remembered invalid, and
    // the root is selected at the end.
    const int wanted = findDatabase(list->Names(), m_connect->NameSpace);
    QModelIndex remembered;
    for (size_t i = 0; i < list->Names().size(); ++i) {
        const std::string& name = list->Names()[i];
        auto database = std::make_unique<TMDatabase>(*this, *this, *tsDatabase, *lvDatabase, name);
        TMDatabase* payload = database.get();
        const QModelIndex node =
            TreeModel->addNode(root, platform::toQString(name), std::move(database));
        payload->SetTreeNode(node);
        // The nodes of all databases share the same page, list and mask box; only the name
        // differs. What a list shows therefore belongs to the node activated last.
        TreeModel->addNode(
            node, "Routines",
            std::make_unique<TRoutines>(
                *this,
                ObjectListPage{tsRoutines, lvRoutines, cbRoutinesFilter, cbRoutineType, nullptr},
                name));
        TreeModel->addNode(
            node, "Globals",
            std::make_unique<TGlobals>(
                *this,
                ObjectListPage{tsGlobals, lvGlobals, cbGlobalsFilter, nullptr, cbGlobalsSystem},
                name));
        TreeModel->addNode(
            node, "Bytecode",
            std::make_unique<TBytecode>(
                *this, ObjectListPage{tsBytecode, lvBytecode, cbBytecodeFilter}, name));
        if (static_cast<int>(i) == wanted)
            remembered = node;
    }
    // An empty parent index puts the monitor nodes at the top level, next to "Databases".
    for (MonitorNode& node : makeMonitorNodes(*this, Monitor))
        TreeModel->addNode({}, node.caption, std::move(node.payload));

    TreeView->expand(root);
    // Selecting comes last, with the tree enabled and all nodes in place, because setCurrentIndex
    // runs TreeViewChange, which activates the payload at once.
    if (remembered.isValid()) {
        TreeView->setCurrentIndex(remembered);
        TreeView->expand(remembered);
    } else {
        TreeView->setCurrentIndex(root);
    }
}

TBaseNode* TMainForm::SelectedPayload() const
{
    return TreeModel->payload(TreeView->currentIndex());
}

void TMainForm::TreeViewChange(const QModelIndex& current)
{
    // The second test drops a notice that is out of date, when another receiver has already moved
    // the selection on.
    if (!TreeView->isEnabled() || current != TreeView->currentIndex())
        return;
    TBaseNode* payload = TreeModel->payload(current);
    if (!payload)
        return;
    guarded(this, [payload] { payload->Activate(); });
    // Runs even when Activate failed with an error box, so leaving the performance node ends its
    // ticks in either case.
    if (payload->GetImageIndex() != NodeImage::Performance)
        m_perfMonTimer->stop();
}

void TMainForm::ShowPage(QWidget* page)
{
    NB->setCurrentWidget(page);
}

void TMainForm::SelectChild(const QPersistentModelIndex& parent, const QString& caption,
                            bool focusTree)
{
    // A caption without a node under the parent is ignored, and the selection stays.
    const QModelIndex child = TreeModel->findChild(parent, caption);
    if (!child.isValid())
        return;
    TreeView->expand(parent);
    TreeView->scrollTo(child);
    // This activates the child through TreeViewChange, as a click in the tree would. The focus
    // moves to the tree only afterwards, and only on request.
    TreeView->setCurrentIndex(child);
    if (focusTree)
        TreeView->setFocus();
}

// ---- commands -----------------------------------------------------------------------------

void TMainForm::miRefreshClick()
{
    // The mask boxes, the routine type box and the system globals check box end here too. Without
    // a selected payload nothing happens.
    if (TBaseNode* payload = SelectedPayload())
        guarded(this, [payload] { payload->Refresh(); });
}

void TMainForm::miDeleteClick()
{
    // Only a list's selection is deleted, never the tree's node.
    if (!listHasFocus())
        return;
    if (TBaseNode* payload = SelectedPayload())
        guarded(this, [payload] { payload->Delete(); });
}

void TMainForm::miImportClick()
{
    if (TBaseNode* payload = SelectedPayload())
        guarded(this, [payload] { payload->Import(); });
}

void TMainForm::miExportClick()
{
    if (TBaseNode* payload = SelectedPayload())
        guarded(this, [payload] { payload->Export(); });
}

void TMainForm::miExporttocsvClick()
{
    TBaseNode* payload = SelectedPayload();
    // Asked before the dialog opens, so a node that has nothing to offer as CSV never makes the
    // user choose a file.
    if (!payload || !payload->CanExportCSV())
        return;
    transfer::TCSVSaveDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString file = dialog.FileName();
    if (file.isEmpty())
        return;
    // The tab choice wins over the separator character: with TabSeparator set, a Separator of ';'
    // is not used.
    const char separator = dialog.TabSeparator ? '\t' : dialog.Separator;
    // All lines are collected before the file is written, so an error in ExportCSV leaves an
    // existing file as it was.
    guarded(this, [&] {
        std::vector<std::string> lines;
        payload->ExportCSV(lines, separator, dialog.Header);
        SaveCsvFile(QFile::encodeName(file).toStdString(), lines);
    });
}

void TMainForm::miShowHintsClick()
{
    // A checkable action has already changed its state when triggered arrives. eventFilter reads
    // m_showHints, so the change applies from the next hint on.
    m_showHints = miShowHints->isChecked();
    SettingsKey(ControlCenterKey).writeBool("ShowHints", m_showHints);
}

void TMainForm::miServerConfigurationClick()
{
    // The form is also constructed inside the guard, so an error raised while it is being set up
    // is shown in the box as well.
    guarded(this, [this] {
        TServerConfigForm form(*m_connect, this);
        form.exec();
    });
}

void TMainForm::miDatabaseConfigurationClick()
{
    guarded(this, [this] {
        TDatabaseConfigForm form(*m_connect, this);
        form.exec();
    });
}

void TMainForm::miRestartServerClick()
{
    const int answer = platform::showMessage(
        this, windowTitle(),
        "Are you sure to restart Oskra server?\n\nIf you agree, Oskra Control Center will "
        "initiate restart and disconnects from server.",
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    try {
        ControlCenterQueries(*m_connect).restartServer();
    } catch (...) {
        // The server drops the session as it restarts; the program ends anyway.
    }
    endProgram();
}

void TMainForm::miAboutClick()
{
    TAboutBox box(this);
    box.exec();
}

void TMainForm::miExitClick()
{
    // Unlike endProgram, this leaves m_ended unset, so closeEvent saves the window's placement.
    close();
}

void TMainForm::ConnectTimerTimer()
{
    // A QTimer repeats until it is stopped, so this limits it to one timeout for each start in
    // activate.
    ConnectTimer->stop();
}

// ---- view buttons and mask boxes ----------------------------------------------------------

bool TMainForm::listHasFocus() const
{
    // The window's own focus widget is asked, not the application's, so the list still counts
    // while an open menu holds the keyboard.
    const QWidget* focus = focusWidget();
    // The database lists are QTreeWidgets and pass the cast. The node tree is a plain QTreeView
    // and fails it, which keeps Delete away from the nodes.
    return qobject_cast<const QTreeWidget*>(focus) || lvRoutines->holds(focus) ||
           lvGlobals->holds(focus) || lvBytecode->holds(focus);
}

ListViewStyle TMainForm::viewButtonClicked(QToolButton* listButton, const char* valueName)
{
    const ListViewStyle style =
        listButton->isChecked() ? ListViewStyle::List : ListViewStyle::Report;
    // The number of the enumerator is what is stored, so changing the values of ListViewStyle
    // would change the meaning of settings already saved.
    SettingsKey(ControlCenterKey).writeInteger(valueName, static_cast<int>(style));
    return style;
}

void TMainForm::sbDatabasesViewListClick()
{
    setListViewStyle(*lvDatabases, viewButtonClicked(sbDatabasesViewList, "DatabasesView"));
}

void TMainForm::sbRoutinesViewListClick()
{
    lvRoutines->setViewStyle(viewButtonClicked(sbRoutinesViewList, "RoutinesView"));
}

void TMainForm::sbGlobalsViewListClick()
{
    lvGlobals->setViewStyle(viewButtonClicked(sbGlobalsViewList, "GlobalsView"));
}

void TMainForm::sbBytecodeViewListClick()
{
    lvBytecode->setViewStyle(viewButtonClicked(sbBytecodeViewList, "BytecodeView"));
}

void TMainForm::maskChosen(QComboBox* box, const char* valueName)
{
    // The refresh comes first, while the box still holds the text as the user entered it. It also
    // happens for a blank mask, which is then not recorded.
    miRefreshClick();
    QStringList masks;
    for (int i = 0; i < box->count(); ++i)
        masks << box->itemText(i);
    if (!recordMask(masks, box->currentText()))
        return;
    // clear() also empties the edit field. recordMask has put the mask first, so index 0 shows it
    // again: with "A*" and "B*" in the list, choosing "B*" leaves "B*", "A*" and "B*" in the
    // field.
    box->clear();
    box->addItems(masks);
    box->setCurrentIndex(0);
    SettingsKey(ControlCenterKey).writeString(valueName, masksToText(masks));
}

void TMainForm::cbRoutinesFilterClick()
{
    maskChosen(cbRoutinesFilter, "RoutinesFilter");
}

void TMainForm::cbGlobalsFilterClick()
{
    maskChosen(cbGlobalsFilter, "GlobalsFilter");
}

void TMainForm::cbBytecodeFilterClick()
{
    maskChosen(cbBytecodeFilter, "BytecodeFilter");
}

void TMainForm::cbRoutineTypeChange()
{
    // Unlike a mask, the chosen type is not written to the settings here.
    miRefreshClick();
}

} // namespace oskra::controlcenter
