// The global tree as an item model the window's tree view shows: one column of captions,
// the global name at the top, one row per subscript, the "..." row that stands for the
// rest of a level, and the TMNode each row of a global node owns. It only keeps what the
// browsing functions (GlobalBrowse.h) put in it; it never talks to the server, so it can
// be filled and read without a display.
#pragma once

#include <QAbstractItemModel>

#include <memory>
#include <string>

namespace oskra::globaleditor {

class GlobalTreeNode;

// The payload of a tree row that stands for a global node.
class TMNode
{
public:
    explicit TMNode(const std::string& reference) : Reference(reference) {}

    // The node's reference without its closing parenthesis: "^NAME(" for the top node
    // of a global, "^NAME(\"s1\",\"s2\"" for a subscripted one.
    std::string Reference;
    // The tree node that holds it (set by the model).
    GlobalTreeNode* TreeNode = nullptr;

    const std::string& GetAsString() const { return m_asString; }
    void SetAsString(const std::string& value) { m_asString = value; }

private:
    std::string m_asString;
};

// The text of the continuation marker.
inline constexpr const char* ContinuationMarker = "...";

// A caption as shown: bytes as characters, with the placeholder that ViewAsCaption puts
// for control bytes (code 127) drawn as a visible box.
QString CaptionText(const std::string& caption);

class GlobalTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit GlobalTreeModel(QObject* parent = nullptr);
    ~GlobalTreeModel() override;

    // ---- the item model ------------------------------------------------------------
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the caption as CaptionText shows it.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // True for a row marked expandable (its level not necessarily fetched) or with rows.
    bool hasChildren(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // ---- building --------------------------------------------------------------------
    // Appends a row under parent (the top level when parent is invalid). node is null for
    // rows that stand for no global node (wildcard search paths).
    QModelIndex appendNode(const QModelIndex& parent, std::unique_ptr<TMNode> node,
                           const std::string& caption, bool expandable);
    // Appends the "..." row that stands for the rest of parent's level.
    QModelIndex appendContinuationMarker(const QModelIndex& parent);
    void setCaption(const QModelIndex& index, const std::string& caption);
    // Removes the row and everything below it.
    void removeNode(const QModelIndex& index);
    void clear();

    // ---- reading ---------------------------------------------------------------------
    // The TMNode of a row, null when it has none (or the index is invalid).
    TMNode* node(const QModelIndex& index) const;
    // The caption as stored: the bytes ViewAsCaption gave.
    std::string caption(const QModelIndex& index) const;
    bool isContinuationMarker(const QModelIndex& index) const;
    // True for a global node whose level is still to be fetched: it has no rows yet.
    bool needsLevel(const QModelIndex& index) const;

private:
    // The node of an index; the invisible root for an invalid one.
    GlobalTreeNode* nodeAt(const QModelIndex& index) const;
    QModelIndex appendRow(const QModelIndex& parent, std::unique_ptr<GlobalTreeNode> row);

    std::unique_ptr<GlobalTreeNode> m_root;
};

} // namespace oskra::globaleditor
