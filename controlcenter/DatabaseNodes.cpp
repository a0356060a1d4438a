/*
 * Fills the two database pages and turns a double-click on a row into a selection in the tree.
 * Each payload holds references to a page and list it does not own, and passes the selected row's
 * caption with its own tree node to SelectChild. TDatabases fills its list and binds the
 * double-click once, in its constructor; TMDatabase binds on each Activate, because its page
 * serves every database. SetTreeNode may come after construction, since the handlers read m_node
 * only when a click arrives.
 */
#include "controlcenter/DatabaseNodes.h"

#include "controlcenter/ControlCenterQueries.h"
#include "controlcenter/DatabaseNames.h"
#include "controlcenter/NodeHost.h"
#include "controlcenter/NodeImages.h"
#include "controlcenter/TreeNavigation.h"
#include "platform/ByteText.h"

#include <QTreeWidget>

#include <functional>

namespace oskra::controlcenter {

namespace {

// A page's list binds its double-click to one payload at a time: the one activated last.
QMetaObject::Connection bindDoubleClick(QTreeWidget& list, std::function<void()> action)
{
    // With a null receiver and slot this drops every double-click connection of the list, whoever
    // made it. Without it, each activation would add a handler and one click would act for several
    // payloads.
    QObject::disconnect(&list, &QTreeWidget::itemDoubleClicked, nullptr, nullptr);
    return QObject::connect(&list, &QTreeWidget::itemDoubleClicked,
                            [action = std::move(action)] { action(); });
}

QString selectedCaption(const QTreeWidget& list)
{
    const QList<QTreeWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

} // namespace

// ---- TDatabases ---------------------------------------------------------------------------

TDatabases::TDatabases(TNodeHost& host, TTreeNavigation& tree, QWidget& page, QTreeWidget& list,
                       ControlCenterQueries& queries)
    : m_host(host), m_tree(tree), m_page(page), m_list(list),
      m_names(parseDatabaseNames(queries.databaseNames()))
{
    // The list may still hold rows of an earlier payload, so it is emptied before the names are
    // added.
    m_list.clear();
    const QIcon icon = NodeImageIcon(NodeImage::Database);
    for (const std::string& name : m_names) {
        auto* item = new QTreeWidgetItem(&m_list, {platform::toQString(name)});
        item->setIcon(0, icon);
    }
    m_doubleClick = bindDoubleClick(m_list, [this] {
        const QString caption = selectedCaption(m_list);
        if (!caption.isEmpty())
            m_tree.SelectChild(m_node, caption, true);
    });
}

TDatabases::~TDatabases()
{
    // The handler captures this and the connection has no receiver object to end it, so it must be
    // cut before the payload dies.
    QObject::disconnect(m_doubleClick);
}

void TDatabases::ExportCSV(std::vector<std::string>& lines, char, bool withHeader)
{
    // One field a line, written as it stands (a database name needs no quoting).
    lines.clear();
    if (withHeader)
        lines.emplace_back("DatabaseName");
    // Rows are taken from the list widget, not from m_names, so the export follows the order on
    // the page.
    for (int i = 0; i < m_list.topLevelItemCount(); ++i)
        lines.push_back(platform::toBytes(m_list.topLevelItem(i)->text(0)));
}

void TDatabases::Activate()
{
    m_host.ShowPage(&m_page);
}

int TDatabases::GetImageIndex() const
{
    return NodeImage::DatabaseList;
}

// ---- TMDatabase ---------------------------------------------------------------------------

TMDatabase::TMDatabase(TNodeHost& host, TTreeNavigation& tree, QWidget& page, QTreeWidget& list,
                       std::string name)
    : m_host(host), m_tree(tree), m_page(page), m_list(list), m_name(std::move(name))
{
    // The page's three rows are the same for every database: added once, kept for the
    // program's lifetime.
    if (m_list.topLevelItemCount() == 0) {
        struct Row
        {
            const char* caption;
            const char* description;
            int image;
        };
        static const Row rows[] = {
            {"Routines", "Available routines with source code", NodeImage::Routine},
            {"Globals", "Available globals in database", NodeImage::Global},
            {"Bytecode", "Available compiled to bytecode routines", NodeImage::CompiledRoutine},
        };
        // The caption in column 0 is what a double-click looks up under the database's node, so it
        // must match the caption of the child node.
        for (const Row& row : rows) {
            auto* item = new QTreeWidgetItem(&m_list, {row.caption, row.description});
            item->setIcon(0, NodeImageIcon(row.image));
        }
    }
}

TMDatabase::~TMDatabase()
{
    // If another database has bound the list since, this handle is already dead and disconnecting
    // it leaves the newer binding alone.
    QObject::disconnect(m_doubleClick);
}

void TMDatabase::ExportCSV(std::vector<std::string>& lines, char, bool)
{
    lines.clear();
}

void TMDatabase::Activate()
{
    m_host.ShowPage(&m_page);
    // Takes the shared list over from the database activated before, so that a click selects a
    // child of this node.
    m_doubleClick = bindDoubleClick(m_list, [this] {
        const QString caption = selectedCaption(m_list);
        if (!caption.isEmpty())
            m_tree.SelectChild(m_node, caption, false);
    });
}

int TMDatabase::GetImageIndex() const
{
    return NodeImage::Database;
}

} // namespace oskra::controlcenter
