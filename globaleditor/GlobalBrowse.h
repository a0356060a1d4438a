// The global tree browsing unit: a global shown as a tree of its subscripts, each level
// filled on demand in pages of Times + 1 nodes by asking the server with $ORDER and
// $DATA, the next page fetched on request, a typed reference turned into a tree (with a
// wildcard search over $QUERY), one value read, and the browser's settings saved. Free
// functions over a QTreeWidget and the connection; the main window calls them from its
// handlers. The session variables getmp, ref and li are the server-side scratch space.
#pragma once

#include "globaleditor/GlobalAccess.h"
#include "mvalue/ValueDisplay.h"

#include <QString>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <string>

class QTreeWidget;
class QWidget;

namespace oskra::globaleditor {

// The settings key of the browser below the shared store's root.
extern const char* const RegKey;

// The payload of a tree item that stands for a global node.
class TMNode
{
public:
    explicit TMNode(const std::string& reference) : Reference(reference) {}

    // The node's reference without its closing parenthesis: "^NAME(" for the top node
    // of a global, "^NAME(\"s1\",\"s2\"" for a subscripted one.
    std::string Reference;
    QTreeWidgetItem* TreeNode = nullptr;

    const std::string& GetAsString() const { return m_asString; }
    void SetAsString(const std::string& value) { m_asString = value; }

private:
    std::string m_asString;
};

// A tree item that owns its TMNode (none for the "..." marker and search results).
class TGETreeItem : public QTreeWidgetItem
{
public:
    static constexpr int ItemType = QTreeWidgetItem::UserType + 41;

    explicit TGETreeItem(std::unique_ptr<TMNode> node);
    TMNode* node() const { return m_node.get(); }

private:
    std::unique_ptr<TMNode> m_node;
};

// The TMNode of an item, null when it has none.
TMNode* NodeData(const QTreeWidgetItem* item);
// The text of the continuation marker.
inline constexpr const char* ContinuationMarker = "...";
// True for the "..." marker: an item without data at the end of a level.
bool IsContinuationMarker(const QTreeWidgetItem* item);

// A caption as shown: bytes as characters, with the placeholder that ViewAsCaption puts
// for control bytes (code 127) drawn as a visible box.
QString CaptionText(const std::string& caption);

// Fills (part of) the level under parent, after the sibling after (both optional; one
// must be given); appends a "..." marker when more subscripts follow.
void GEAddSubnodes(QTreeWidget* TreeView, QTreeWidgetItem* Parent, QTreeWidgetItem* After,
                   GlobalAccess& Connection, const ValueDisplayOptions& Options);

// The next page of the level whose marker ends parent's children: returns the first new
// child (null when none came), and deletes the marker. Nothing happens (null) when the
// last child is not a marker.
QTreeWidgetItem* FetchNextPage(QTreeWidget* TreeView, QTreeWidgetItem* Parent,
                               GlobalAccess& Connection, const ValueDisplayOptions& Options);

// Fetches the next page of the level of the selected node, selects and shows the end of
// it, and calls click (the window's selection display).
void GENextBtnClick(const std::function<void()>& click, QTreeWidget* TreeView,
                    GlobalAccess& Connection, const ValueDisplayOptions& Options);

// The reference box's key handler: on Enter (consumed: Key becomes 0) shows Reference in
// the tree. Refused references show why (captioned with the form's title) and empty
// the tree; nothing is sent for them. An unclosed reference does nothing.
void GEReferenceEditKeyDown(QWidget* Form, int& Key, Qt::KeyboardModifiers Shift,
                            QTreeWidget* TreeView, GlobalAccess& Connection,
                            const std::string& Reference, const ValueDisplayOptions& Options);

// The value of Reference, or "" when the request fails.
std::string Read(const std::string& Reference, GlobalAccess& Connection);

// Makes a reference typed with bare quotes inside its string subscripts valid M: inside
// a quoted part a quote followed by ")" or "," closes the part, others are doubled.
std::string FixReferenceQuotes(const std::string& Text);

// Adds one wildcard search result as a chain of nodes, from the global name down to the
// found node. Reference is an M expression whose value is the found reference.
void AddReferencePath(QTreeWidget* TreeView, const std::string& Reference, GlobalAccess& Connection,
                      const ValueDisplayOptions& Options);

// Saves the settings (FetchTimes, MaxLen) and the window's placement under RegKey.
void GEFormClose(QWidget* Form, const ValueDisplayOptions& Options);

} // namespace oskra::globaleditor
