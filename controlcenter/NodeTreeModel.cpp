/*
 * Keeps the tree as heap-allocated nodes and answers Qt's model queries from them. Each
 * QModelIndex carries the address of its node, so nodeOf is the way from an index back to the
 * data, and an invalid index stands for the hidden root m_root. A node's address stays the same
 * while siblings are added, because the child vectors hold unique_ptrs.
 */
#include "controlcenter/NodeTreeModel.h"

#include "controlcenter/NodeImages.h"

namespace oskra::controlcenter {

TNodeTreeModel::TNodeTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TNodeTreeModel::~TNodeTreeModel() = default;

TNodeTreeModel::Node* TNodeTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer())
                           : const_cast<Node*>(&m_root);
}

// Searches the siblings one by one. The node must have a parent, so m_root itself may not be
// passed.
int TNodeTreeModel::rowOf(const Node* node) const
{
    const auto& siblings = node->parent->children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return static_cast<int>(i);
    return -1;
}

QModelIndex TNodeTreeModel::addNode(const QModelIndex& parent, const QString& caption,
                                    std::unique_ptr<TBaseNode> payload)
{
    Node* owner = nodeOf(parent);
    const int row = static_cast<int>(owner->children.size());
    // Must run before the vector grows: with two children present, row is 2 and the views are told
    // of rows 2 to 2.
    beginInsertRows(parent, row, row);
    auto node = std::make_unique<Node>();
    node->caption = caption;
    node->payload = std::move(payload);
    node->parent = owner;
    owner->children.push_back(std::move(node));
    endInsertRows();
    return index(row, 0, parent);
}

void TNodeTreeModel::clear()
{
    // The nodes and payloads die inside the reset; indexes and payload pointers taken earlier must
    // not be used afterwards.
    beginResetModel();
    m_root.children.clear();
    endResetModel();
}

TBaseNode* TNodeTreeModel::payload(const QModelIndex& index) const
{
    return index.isValid() ? nodeOf(index)->payload.get() : nullptr;
}

QString TNodeTreeModel::caption(const QModelIndex& index) const
{
    return index.isValid() ? nodeOf(index)->caption : QString();
}

QModelIndex TNodeTreeModel::findChild(const QModelIndex& parent, const QString& caption) const
{
    const Node* owner = nodeOf(parent);
    for (size_t i = 0; i < owner->children.size(); ++i)
        if (owner->children[i]->caption == caption)
            return index(static_cast<int>(i), 0, parent);
    return {};
}

QModelIndex TNodeTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* owner = nodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(owner->children.size()))
        return {};
    return createIndex(row, 0, owner->children[static_cast<size_t>(row)].get());
}

QModelIndex TNodeTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    // A top-level node has m_root as its parent, which has no index of its own, so the answer is
    // the invalid index.
    Node* owner = nodeOf(child)->parent;
    if (owner == &m_root)
        return {};
    return createIndex(rowOf(owner), 0, owner);
}

int TNodeTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int TNodeTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TNodeTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    if (role == Qt::DisplayRole)
        return node->caption;
    // A node without a payload shows its caption but no image.
    if (role == Qt::DecorationRole && node->payload)
        return NodeImageIcon(node->payload->GetImageIndex());
    return {};
}

} // namespace oskra::controlcenter
