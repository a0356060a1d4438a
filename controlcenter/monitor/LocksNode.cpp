/*
 * Lists the server's locks and kills the selected one after a question. A refresh is a walk whose
 * position lives in the server session, while export and kill work from the texts already in the
 * list. After a kill the list is read anew.
 */
#include "controlcenter/monitor/LocksNode.h"

#include "controlcenter/NodeHost.h"
#include "controlcenter/NodeImages.h"
#include "controlcenter/monitor/MonitorPages.h"
#include "controlcenter/monitor/MonitorQueries.h"
#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"

#include <QTreeWidget>

namespace oskra::controlcenter {

int TLocks::GetImageIndex() const
{
    return NodeImage::Lock;
}

void TLocks::Activate()
{
    m_host.ShowPage(&m_page);
    Refresh();
}

void TLocks::Refresh()
{
    platform::HourglassCursor hourglass;
    m_page.lvLocks->clear();
    MonitorQueries queries(m_host.Connection());
    // The order of calls matters: firstLock() and nextLock() set the session's current name, and
    // currentLockInfo() reports on that name. It must therefore run before the next step of the
    // walk.
    for (std::string name = queries.firstLock(); !name.empty(); name = queries.nextLock()) {
        const LockRow row = lockRow(name, queries.currentLockInfo());
        auto* item = new QTreeWidgetItem(m_page.lvLocks, {platform::toQString(row.name),
                                                          platform::toQString(row.job),
                                                          platform::toQString(row.count)});
        item->setIcon(0, NodeImageIcon(NodeImage::Lock));
    }
}

void TLocks::ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader)
{
    std::vector<LockRow> rows;
    for (int i = 0; i < m_page.lvLocks->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_page.lvLocks->topLevelItem(i);
        // Same column order as in Refresh(): name, job, count.
        rows.push_back({platform::toBytes(item->text(0)), platform::toBytes(item->text(1)),
                        platform::toBytes(item->text(2))});
    }
    lines = locksCsv(rows, separator, withHeader);
}

void TLocks::Delete()
{
    const QList<QTreeWidgetItem*> selected = m_page.lvLocks->selectedItems();
    if (selected.isEmpty())
        return;
    // The name is copied out of the item, so it no longer depends on the row once the question is
    // on screen.
    const QString name = selected.first()->text(0);
    QWidget* parent = m_host.DialogParent();
    const QString caption = parent ? parent->windowTitle() : platform::applicationTitle();
    if (platform::showMessage(parent, caption, "Are you sure to kill lock \n" + name + "?",
                              QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // killLock() overwrites the session variable that the walk uses. That does no harm here
    // because Refresh() starts again from firstLock().
    MonitorQueries(m_host.Connection()).killLock(platform::toBytes(name));
    Refresh();
}

} // namespace oskra::controlcenter
