// The global tree model's storage: a tree of GlobalTreeNode, each owning its rows and its
// TMNode; an index's internal pointer is its node. Rows are only appended at the end of
// a level or removed, as paging and Kill need; there is no sorting or moving.
#include "globaleditor/GlobalTreeModel.h"

#include "platform/ByteText.h"

#include <algorithm>
#include <vector>

namespace oskra::globaleditor {

// One row of the tree. A node owns its children through unique_ptr, so its address stays the same
// when the vector of rows grows. The internal pointers of indexes, the parent links and
// TMNode::TreeNode all depend on that. They dangle once the row is removed.
class GlobalTreeNode
{
public:
    std::string caption;
    std::unique_ptr<TMNode> node;
    bool expandable = false;
    bool marker = false;
    GlobalTreeNode* parent = nullptr;
    std::vector<std::unique_ptr<GlobalTreeNode>> rows;

    // Searches the parent's rows, so the cost grows with the length of the level. It must not be
    // called on the root, which has no parent.
    int row() const
    {
        const auto& siblings = parent->rows;
        const auto found = std::find_if(
            siblings.begin(), siblings.end(),
            [this](const std::unique_ptr<GlobalTreeNode>& n) { return n.get() == this; });
        return static_cast<int>(found - siblings.begin());
    }
};

QString CaptionText(const std::string& caption)
{
    QString text = platform::toQString(caption);
    // Changes only the converted copy; the stored caption keeps byte 127, and caption() returns it
    // unchanged.
    text.replace(QChar(0x7F), QChar(0x25A1));
    return text;
}

GlobalTreeModel::GlobalTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<GlobalTreeNode>())
{
}

// Defined here because destroying the unique_ptr needs the complete GlobalTreeNode, which the
// header only declares.
GlobalTreeModel::~GlobalTreeModel() = default;

GlobalTreeNode* GlobalTreeModel::nodeAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return m_root.get();
    // The pointer is trusted as it stands, so a valid index must come from this model and its row
    // must still exist.
    return static_cast<GlobalTreeNode*>(index.internalPointer());
}

QModelIndex GlobalTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const GlobalTreeNode* owner = nodeAt(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(owner->rows.size()))
        return {};
    return createIndex(row, 0, owner->rows[static_cast<std::size_t>(row)].get());
}

QModelIndex GlobalTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    GlobalTreeNode* owner = nodeAt(child)->parent;
    // The root is never exposed as an index. Top-level rows report an invalid parent, which
    // nodeAt() maps back to the root.
    if (!owner || owner == m_root.get())
        return {};
    return createIndex(owner->row(), 0, owner);
}

int GlobalTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 carries children, as Qt's tree models expect.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(nodeAt(parent)->rows.size());
}

int GlobalTreeModel::columnCount(const QModelIndex& /*parent*/) const
{
    return 1;
}

QVariant GlobalTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return CaptionText(nodeAt(index)->caption);
}

bool GlobalTreeModel::hasChildren(const QModelIndex& parent) const
{
    const GlobalTreeNode* owner = nodeAt(parent);
    // The flag lets a view offer to expand a row before its level has been fetched.
    return owner->expandable || !owner->rows.empty();
}

Qt::ItemFlags GlobalTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QModelIndex GlobalTreeModel::appendRow(const QModelIndex& parent,
                                       std::unique_ptr<GlobalTreeNode> row)
{
    GlobalTreeNode* owner = nodeAt(parent);
    const int at = static_cast<int>(owner->rows.size());
    row->parent = owner;
    // The back link is set before the row is announced, so slots that react to the insertion
    // already find it.
    if (row->node)
        row->node->TreeNode = row.get();
    // The vector may change only between the begin and end calls, because views and persistent
    // indexes adjust themselves there. The new row's number is the old count: with three rows
    // present it is 3.
    beginInsertRows(parent, at, at);
    owner->rows.push_back(std::move(row));
    endInsertRows();
    // row has been moved from, so the pointer is taken from the vector.
    return createIndex(at, 0, owner->rows.back().get());
}

QModelIndex GlobalTreeModel::appendNode(const QModelIndex& parent, std::unique_ptr<TMNode> node,
                                        const std::string& caption, bool expandable)
{
    auto row = std::make_unique<GlobalTreeNode>();
    row->caption = caption;
    row->node = std::move(node);
    row->expandable = expandable;
    return appendRow(parent, std::move(row));
}

// The marker gets no TMNode, so node() gives null for it and needsLevel() false.
QModelIndex GlobalTreeModel::appendContinuationMarker(const QModelIndex& parent)
{
    auto row = std::make_unique<GlobalTreeNode>();
    row->caption = ContinuationMarker;
    row->marker = true;
    return appendRow(parent, std::move(row));
}

void GlobalTreeModel::setCaption(const QModelIndex& index, const std::string& caption)
{
    if (!index.isValid())
        return;
    nodeAt(index)->caption = caption;
    emit dataChanged(index, index, {Qt::DisplayRole});
}

void GlobalTreeModel::removeNode(const QModelIndex& index)
{
    if (!index.isValid() || index.model() != this)
        return;
    // Parent and row number are read first, since the index is stale after the erase. Erasing
    // destroys the whole subtree with its TMNodes, so pointers obtained from node() for those rows
    // become invalid.
    const QModelIndex owner = index.parent();
    const int at = index.row();
    beginRemoveRows(owner, at, at);
    auto& rows = nodeAt(owner)->rows;
    rows.erase(rows.begin() + at);
    endRemoveRows();
}

void GlobalTreeModel::clear()
{
    // A reset invalidates every index held outside, persistent ones included. The root object
    // itself stays in use.
    beginResetModel();
    m_root->rows.clear();
    endResetModel();
}

TMNode* GlobalTreeModel::node(const QModelIndex& index) const
{
    // The model keeps ownership; the caller may use the pointer only while the row exists.
    return index.isValid() ? nodeAt(index)->node.get() : nullptr;
}

std::string GlobalTreeModel::caption(const QModelIndex& index) const
{
    return index.isValid() ? nodeAt(index)->caption : std::string();
}

bool GlobalTreeModel::isContinuationMarker(const QModelIndex& index) const
{
    // Decided by the flag and not by the caption, so an ordinary row whose caption reads "..." is
    // not mistaken for the marker.
    return index.isValid() && nodeAt(index)->marker;
}

bool GlobalTreeModel::needsLevel(const QModelIndex& index) const
{
    // The expandable flag is not consulted, so a global node without descendants gives true as
    // well. Rows without a TMNode give false.
    return node(index) && nodeAt(index)->rows.empty();
}

} // namespace oskra::globaleditor
