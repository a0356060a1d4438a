// The Control Center's tree as a Qt model over the node payloads: each node has a
// caption, owns its payload and its children. The image of a node (also when selected)
// is its payload's GetImageIndex. Removing a node destroys its payload with it.
#pragma once

#include "controlcenter/BaseNode.h"

#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <vector>

namespace oskra::controlcenter {

class TNodeTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TNodeTreeModel(QObject* parent = nullptr);
    ~TNodeTreeModel() override;

    // Appends a node under parent (an invalid index: a root node) and returns its index.
    QModelIndex addNode(const QModelIndex& parent, const QString& caption,
                        std::unique_ptr<TBaseNode> payload);
    // Removes every node, destroying the payloads.
    void clear();

    // The payload of a node, nullptr for an invalid index.
    TBaseNode* payload(const QModelIndex& index) const;
    QString caption(const QModelIndex& index) const;
    // The child of parent whose caption equals caption exactly; invalid when none.
    QModelIndex findChild(const QModelIndex& parent, const QString& caption) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Node
    {
        QString caption;
        std::unique_ptr<TBaseNode> payload;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };

    Node* nodeOf(const QModelIndex& index) const;
    int rowOf(const Node* node) const;

    Node m_root;
};

} // namespace oskra::controlcenter
