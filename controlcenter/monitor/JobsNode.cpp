/*
 * Fills the job list by walking the server's job ids one by one, and runs the pop-up commands on
 * the row the user has selected. The list widget is the sole store of the rows: export, kill and
 * debug read the cell texts back instead of asking the server again, so column order matters
 * throughout. A confirmed kill ends in a new Refresh(), which brings the list back in line with
 * the server. The page's actions are connected on the first Activate() and disconnected by the
 * destructor.
 */
#include "controlcenter/monitor/JobsNode.h"

#include "connection/Oskconnect.h"
#include "controlcenter/NodeHost.h"
#include "controlcenter/NodeImages.h"
#include "controlcenter/monitor/MonitorPages.h"
#include "controlcenter/monitor/MonitorQueries.h"
#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <QAction>
#include <QTreeWidget>

namespace oskra::controlcenter {

namespace {

const QString SelectFirst = QStringLiteral("Select at least one item.");

// A command of the pop-up: an error must not escape into the event loop.
template <typename Fn> auto guarded(TNodeHost& host, Fn fn)
{
    // The host is captured by reference and fn by copy. The lambdas passed in hold the node's this
    // pointer, so a connection made with them must not outlive the node. MonitorError derives from
    // std::runtime_error and is therefore caught here.
    return [&host, fn] {
        try {
            fn();
        } catch (const std::exception& e) {
            platform::showException(host.DialogParent(), e);
        }
    };
}

QString captionOf(TNodeHost& host)
{
    // Without a dialog parent there is no window title to borrow, so the application's title
    // stands in.
    QWidget* parent = host.DialogParent();
    return parent ? parent->windowTitle() : platform::applicationTitle();
}

} // namespace

TJobs::TJobs(TNodeHost& host, TJobsPage& page) : m_host(host), m_page(page) {}

TJobs::~TJobs()
{
    // The connections name no receiver object, so Qt would not drop them when this node goes. A
    // later click on the page's menu would then call into a destroyed node.
    for (const QMetaObject::Connection& c : m_bindings)
        QObject::disconnect(c);
}

int TJobs::GetImageIndex() const
{
    return NodeImage::Job;
}

void TJobs::Activate()
{
    m_host.ShowPage(&m_page);
    // Activate() can run many times for one node. Connecting again each time would make a single
    // click on the kill command run KillJob() once per earlier activation.
    if (m_bindings.empty()) {
        m_bindings.push_back(QObject::connect(m_page.miJobsRefresh, &QAction::triggered,
                                              guarded(m_host, [this] { Refresh(); })));
        m_bindings.push_back(QObject::connect(m_page.miJobsKill, &QAction::triggered,
                                              guarded(m_host, [this] { KillJob(); })));
        m_bindings.push_back(QObject::connect(m_page.miJobsDebug, &QAction::triggered,
                                              guarded(m_host, [this] { DebugJob(); })));
    }
    Refresh();
}

void TJobs::Refresh()
{
    platform::HourglassCursor hourglass;
    m_page.lvJobs->clear();
    MonitorQueries queries(m_host.Connection());
    // The next id is found from the current one, not from a position kept in the session, so the
    // jobInfo() request in between cannot disturb the walk. An empty id ends it, and an empty
    // first id leaves the list empty. If a request throws, the rows added so far stay.
    for (std::string pid = queries.firstJob(); !pid.empty(); pid = queries.nextJob(pid)) {
        const JobRow row = jobRow(pid, queries.jobInfo(pid));
        new QTreeWidgetItem(m_page.lvJobs,
                            {platform::toQString(row.process), platform::toQString(row.database),
                             platform::toQString(row.routine), platform::toQString(row.device),
                             platform::toQString(row.lastGlobal)});
    }
}

std::vector<JobRow> TJobs::shownRows() const
{
    std::vector<JobRow> rows;
    for (int i = 0; i < m_page.lvJobs->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_page.lvJobs->topLevelItem(i);
        // Columns 0 to 4 are process, database, routine, device and last global, the order in
        // which Refresh() adds them. A column moved there must be moved here and in selectedRow()
        // too.
        rows.push_back({platform::toBytes(item->text(0)), platform::toBytes(item->text(1)),
                        platform::toBytes(item->text(2)), platform::toBytes(item->text(3)),
                        platform::toBytes(item->text(4))});
    }
    return rows;
}

bool TJobs::selectedRow(JobRow& row) const
{
    const QList<QTreeWidgetItem*> selected = m_page.lvJobs->selectedItems();
    // On false, row is left as the caller passed it.
    if (selected.isEmpty())
        return false;
    const QTreeWidgetItem* item = selected.first();
    row = {platform::toBytes(item->text(0)), platform::toBytes(item->text(1)),
           platform::toBytes(item->text(2)), platform::toBytes(item->text(3)),
           platform::toBytes(item->text(4))};
    return true;
}

void TJobs::ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader)
{
    lines = jobsCsv(shownRows(), separator, withHeader);
}

void TJobs::Delete()
{
    JobRow row;
    if (!selectedRow(row))
        return;
    const QString text =
        QStringLiteral("Are you sure to kill job \"%1\"?").arg(platform::toQString(row.process));
    // Closing the box or answering No both leave the job alone, because only Yes goes on.
    if (platform::showMessage(m_host.DialogParent(), captionOf(m_host), text, QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    MonitorQueries(m_host.Connection()).killJob(row.process);
    Refresh();
}

void TJobs::KillJob()
{
    JobRow row;
    // Delete() returns silently without a selection, so the pop-up command tests first in order to
    // tell the user.
    if (!selectedRow(row)) {
        platform::showMessage(m_host.DialogParent(), captionOf(m_host), SelectFirst,
                              QMessageBox::Information);
        return;
    }
    Delete();
}

void TJobs::DebugJob()
{
    JobRow row;
    if (!selectedRow(row)) {
        platform::showMessage(m_host.DialogParent(), captionOf(m_host), SelectFirst,
                              QMessageBox::Information);
        return;
    }
    const connection::TOskConnect& connection = m_host.Connection();
    const ServerOptions server{connection.GetHost(), connection.GetServerAddress(),
                               connection.GetServerPort()};
    QStringList arguments;
    for (const std::string& a : debugJobArguments(server, row.database, row.process))
        arguments << platform::toQString(a);
    // Only a failed start is reported here; nothing waits for the editor to finish.
    if (!platform::startProgram(QStringLiteral("oskrare"), arguments))
        platform::showMessage(m_host.DialogParent(), captionOf(m_host),
                              QStringLiteral("Cannot start the Routine Editor (oskrare)."),
                              QMessageBox::Critical);
}

} // namespace oskra::controlcenter
