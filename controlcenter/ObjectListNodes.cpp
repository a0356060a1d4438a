/*
 * Fills the lists of routines, globals and compiled routines and runs the commands on their
 * selections. The base class holds the shared sequences for listing, deleting and exporting as
 * text, and calls virtual hooks for the server request, the row image, the question and the kill.
 * A command takes the selected captions from the list's model and hands them to a short-lived
 * NodeServer, a dialog or an editor program. The connection belongs to the whole program, so
 * import, export and compile switch it to the node's database before they use it.
 */
#include "controlcenter/ObjectListNodes.h"

#include "connection/Oskconnect.h"
#include "controlcenter/MainForm.h"
#include "controlcenter/NodeHost.h"
#include "controlcenter/NodeImages.h"
#include "controlcenter/ObjectListModel.h"
#include "controlcenter/ObjectListView.h"
#include "controlcenter/objectlists/CompileForm.h"
#include "controlcenter/objectlists/EditCommand.h"
#include "controlcenter/objectlists/FirstLinesForm.h"
#include "controlcenter/objectlists/ObjectListQueries.h"
#include "controlcenter/objectlists/ObjectListServer.h"
#include "mvalue/ValueDisplay.h"
#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "routineeditor/RoutineAccess.h"
#include "transfer/dialogs/TransferCommands.h"

#include <QCheckBox>
#include <QComboBox>

namespace oskra::controlcenter {

namespace {

// The routine access of the window's connection for the length of one command.
class NodeServer
{
public:
    // access must stay declared before server: members are initialised in declaration order, and
    // server is constructed from access.
    NodeServer(TNodeHost& host, const std::string& database)
        : access(host.Connection()), server(access, database)
    {
    }
    routineeditor::OskConnectRoutineAccess access;
    ObjectListServer server;
};

// The two texts that name the Control Center in the files it exports.
transfer::ExportSource exportSource()
{
    transfer::ExportSource source;
    source.routineProgram = "Oskra Control Center export";
    source.globalTag = "OskraCC";
    return source;
}

EditTarget editTarget(TNodeHost& host, const std::string& database)
{
    const connection::TOskConnect& connection = host.Connection();
    return {connection.GetHost(), connection.GetServerAddress(), connection.GetServerPort(),
            database};
}

// Only a failed start is reported here. parent must not be null, as its window supplies the title
// of the message.
void start(QWidget* parent, const EditCommand& command)
{
    QStringList arguments;
    for (const std::string& argument : command.arguments)
        arguments << platform::toQString(argument);
    if (!platform::startProgram(QString::fromStdString(command.program), arguments))
        platform::showMessage(parent, parent->window()->windowTitle(),
                              "Cannot start " + QString::fromStdString(command.program) + ".",
                              QMessageBox::Critical);
}

} // namespace

TObjectListNode::TObjectListNode(TNodeHost& host, const ObjectListPage& page, std::string database)
    : m_host(host), m_page(page), m_database(std::move(database))
{
}

void TObjectListNode::Activate()
{
    // The page comes forward before the listing, so it is already in front if Refresh fails.
    m_host.ShowPage(m_page.page);
    Refresh();
}

void TObjectListNode::Refresh()
{
    platform::HourglassCursor hourglass;
    ObjectListModel& model = m_page.list->model();
    // Emptied first: a listing that fails leaves no stale rows behind.
    model.setRows({});
    NodeServer node(m_host, m_database);
    std::vector<ObjectRow> rows = listRows(node.server);
    // One image per row in the same order, worked out before rows is moved into the model; the
    // position is the only link between the two vectors.
    std::vector<int> images;
    images.reserve(rows.size());
    for (const ObjectRow& row : rows)
        images.push_back(rowImage(row));
    model.setRows(std::move(rows), std::move(images));
}

// Copies the captions, so the result stays valid when a later Refresh resets the model.
// selectedRows is ascending, so front() is the topmost selected item: with rows 5 and 2 selected
// it is the caption of row 2.
std::vector<std::string> TObjectListNode::SelectedCaptions() const
{
    std::vector<std::string> captions;
    const ObjectListModel& model = m_page.list->model();
    for (int row : m_page.list->selectedRows())
        captions.push_back(model.cell(row, 0));
    return captions;
}

QString TObjectListNode::caption() const
{
    return m_host.DialogParent()->window()->windowTitle();
}

bool TObjectListNode::requireSelection(const std::vector<std::string>& captions) const
{
    if (!captions.empty())
        return true;
    platform::showMessage(m_host.DialogParent(), caption(), "Select at least one item.",
                          QMessageBox::Information);
    return false;
}

std::string TObjectListNode::mask() const
{
    return platform::toBytes(m_page.mask->currentText().trimmed());
}

// The temporary NodeServer lives just for this call; the transfer commands that follow use the
// host's connection directly and are given no database name.
void TObjectListNode::switchDatabase()
{
    NodeServer(m_host, m_database).server.switchDatabase();
}

// The captions are copied before the question is asked, and the kill uses that copy, so it applies
// to the items that were selected at that moment. Refresh then lists from the server again, with a
// NodeServer of its own.
void TObjectListNode::Delete()
{
    NodeServer node(m_host, m_database);
    node.server.switchDatabase();
    const std::vector<std::string> captions = SelectedCaptions();
    if (!requireSelection(captions))
        return;
    const int answer =
        platform::showMessage(m_host.DialogParent(), caption(), deleteQuestion(),
                              QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    kill(node.server, captions);
    Refresh();
}

// Reads from the model, so the lines are what the last Refresh loaded, all rows and not just the
// selected ones. The size of header also sets the number of columns: two names give cell(row, 0)
// and cell(row, 1) joined by GetCommaText, even when withHeader is false.
void TObjectListNode::exportList(std::vector<std::string>& lines, char separator, bool withHeader,
                                 const std::vector<std::string>& header) const
{
    lines.clear();
    if (withHeader)
        lines.push_back(mvalue::GetCommaText(header, separator));
    const ObjectListModel& model = m_page.list->model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (header.size() == 1) {
            // A one-column list writes its names as they stand.
            lines.push_back(model.cell(row, 0));
            continue;
        }
        std::vector<std::string> fields;
        for (size_t column = 0; column < header.size(); ++column)
            fields.push_back(model.cell(row, static_cast<int>(column)));
        lines.push_back(mvalue::GetCommaText(fields, separator));
    }
}

// ---- routines -----------------------------------------------------------------------------

void TRoutines::ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader)
{
    exportList(lines, separator, withHeader, {"Routine Name", "Date Change"});
}

int TRoutines::GetImageIndex() const
{
    return NodeImage::Routine;
}

std::vector<ObjectRow> TRoutines::listRows(ObjectListServer& server)
{
    // Without a type box the choice is 4, and an index outside 0 to 4 falls back to it too: 2
    // stays 2, while the -1 of a box with no current item becomes 4.
    const int index = m_page.types ? m_page.types->currentIndex() : 4;
    const auto types = static_cast<RoutineTypeChoice>(index < 0 || index > 4 ? 4 : index);
    return server.routines(types, mask());
}

int TRoutines::rowImage(const ObjectRow& row) const
{
    if (row.type == "MAC")
        return NodeImage::MacroRoutine;
    if (row.type == "INC")
        return NodeImage::IncludeRoutine;
    return NodeImage::Routine;
}

const char* TRoutines::deleteQuestion() const
{
    return "Are you sure to kill this routine[s]?";
}

void TRoutines::kill(ObjectListServer& server, const std::vector<std::string>& captions)
{
    server.killRoutines(captions);
}

// RunRoutineImport works on the host's connection, so the switch has to come before it. A blank
// file name ends the import without touching the list.
void TRoutines::Import()
{
    switchDatabase();
    QWidget* parent = m_host.DialogParent();
    const QString file = transfer::ChooseRoutineFile(parent);
    if (file.trimmed().isEmpty())
        return;
    transfer::RunRoutineImport(parent, m_host.Connection(), file);
    Refresh();
}

void TRoutines::Export()
{
    switchDatabase();
    const std::vector<std::string> captions = SelectedCaptions();
    if (!requireSelection(captions))
        return;
    transfer::RunRoutineExport(m_host.DialogParent(), m_host.Connection(), captions,
                               exportSource());
}

void TRoutines::Edit()
{
    const std::vector<std::string> captions = SelectedCaptions();
    if (captions.empty())
        return;
    start(m_host.DialogParent(),
          EditRoutineCommand(editTarget(m_host, m_database), captions.front()));
}

// The selection is checked before the switch, so an empty one leaves the connection as it was.
// access and captions are declared before form and so outlive it through the modal exec.
void TRoutines::Compile()
{
    const std::vector<std::string> captions = SelectedCaptions();
    if (!requireSelection(captions))
        return;
    switchDatabase();
    routineeditor::OskConnectRoutineAccess access(m_host.Connection());
    TCompileForm form(access, captions, ControlCenterKey, m_host.DialogParent());
    form.exec();
}

void TRoutines::FirstLines()
{
    const std::vector<std::string> captions = SelectedCaptions();
    if (captions.empty()) {
        platform::showMessage(m_host.DialogParent(), caption(), "No routines selected.",
                              QMessageBox::Critical);
        return;
    }
    // Declared outside the block below, whose end takes down the hourglass and the NodeServer
    // before the modal window opens.
    FirstLineRows rows;
    {
        platform::HourglassCursor hourglass;
        NodeServer node(m_host, m_database);
        const std::vector<std::string> lines = node.server.firstLines(captions);
        // Pairs by position, so firstLines must return at least one entry for each caption, in the
        // same order.
        for (std::size_t i = 0; i < captions.size(); ++i)
            rows.emplace_back(captions[i], lines[i]);
    }
    TFirstLinesForm form(m_host.DialogParent());
    form.SetRows(rows);
    form.exec();
}

// ---- globals ------------------------------------------------------------------------------

void TGlobals::ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader)
{
    // A single header name makes exportList write bare names, one a line, without the date.
    exportList(lines, separator, withHeader, {"Global Name"});
}

int TGlobals::GetImageIndex() const
{
    return NodeImage::Global;
}

std::vector<ObjectRow> TGlobals::listRows(ObjectListServer& server)
{
    // Mapped globals are asked for unless the page has a check box and it is off.
    const bool showMapped = !m_page.showMapped || m_page.showMapped->isChecked();
    return server.globals(mask(), showMapped);
}

int TGlobals::rowImage(const ObjectRow&) const
{
    return NodeImage::Global;
}

const char* TGlobals::deleteQuestion() const
{
    return "Are you sure to kill this global[s]?";
}

void TGlobals::kill(ObjectListServer& server, const std::vector<std::string>& captions)
{
    server.killGlobals(captions);
}

void TGlobals::Import()
{
    switchDatabase();
    QWidget* parent = m_host.DialogParent();
    const QString file = transfer::ChooseGlobalFile(parent);
    if (file.trimmed().isEmpty())
        return;
    if (transfer::RunGlobalImport(parent, m_host.Connection(), file.trimmed()))
        Refresh();
}

void TGlobals::Export()
{
    const std::vector<std::string> captions = SelectedCaptions();
    if (!requireSelection(captions))
        return;
    switchDatabase();
    transfer::RunGlobalExport(m_host.DialogParent(), m_host.Connection(), captions, exportSource());
}

void TGlobals::Edit()
{
    const std::vector<std::string> captions = SelectedCaptions();
    if (captions.empty())
        return;
    start(m_host.DialogParent(),
          EditGlobalCommand(editTarget(m_host, m_database), captions.front()));
}

// ---- compiled routines --------------------------------------------------------------------

void TBytecode::ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader)
{
    exportList(lines, separator, withHeader, {"Routine Name", "Date Change"});
}

int TBytecode::GetImageIndex() const
{
    return NodeImage::CompiledRoutine;
}

std::vector<ObjectRow> TBytecode::listRows(ObjectListServer& server)
{
    // There is no type or mapping choice here, so the mask alone narrows the request.
    return server.bytecode(mask());
}

int TBytecode::rowImage(const ObjectRow&) const
{
    return NodeImage::CompiledRoutine;
}

const char* TBytecode::deleteQuestion() const
{
    return "Are you sure to kill this compiled routine[s]?";
}

void TBytecode::kill(ObjectListServer& server, const std::vector<std::string>& captions)
{
    server.killObjects(captions);
}

void TBytecode::Import()
{
    switchDatabase();
    QWidget* parent = m_host.DialogParent();
    const QString file = transfer::ChooseBytecodeFile(parent);
    if (file.trimmed().isEmpty())
        return;
    // Only a true result leads to a new listing; otherwise the rows and the selection stay.
    if (transfer::RunBytecodeImport(parent, m_host.Connection(), file.trimmed()))
        Refresh();
}

void TBytecode::Export()
{
    // RunBytecodeExport is given the connection but no database name, so this switch must come
    // before it.
    switchDatabase();
    const std::vector<std::string> captions = SelectedCaptions();
    if (!requireSelection(captions))
        return;
    transfer::RunBytecodeExport(m_host.DialogParent(), m_host.Connection(), captions, true);
}

} // namespace oskra::controlcenter
