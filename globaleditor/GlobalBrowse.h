// The global tree browsing unit: a global shown as a tree of its subscripts, each level
// filled on demand in pages of Times + 1 nodes by asking the server with $ORDER and
// $DATA, the next page fetched on request, a typed reference turned into a tree (with a
// wildcard search over $QUERY), one value read, and the browser's settings saved. Free
// functions over the tree's model (GlobalTreeModel.h), its view where selection and
// expansion are involved, and the connection; the main window calls them from its
// handlers. The session variables getmp, ref and li are the server-side scratch space.
#pragma once

#include "globaleditor/GlobalAccess.h"
#include "globaleditor/GlobalTreeModel.h"
#include "mvalue/ValueDisplay.h"

#include <QModelIndex>
#include <QString>

#include <functional>
#include <string>

class QTreeView;
class QWidget;

namespace oskra::globaleditor {

using mvalue::ValueDisplayOptions;

// The settings key of the browser below the shared store's root.
extern const char* const RegKey;

// The model a tree view of the browser shows (a GlobalTreeModel, else a logic error).
GlobalTreeModel& treeModelOf(const QTreeView* TreeView);

// Fills (part of) the level under Parent (the top level when it is invalid), after its
// child After when both are given; the base reference is Parent's, else After's, and
// nothing happens when that row has no TMNode. Appends a "..." marker when more
// subscripts follow.
void GEAddSubnodes(GlobalTreeModel& Tree, const QModelIndex& Parent, const QModelIndex& After,
                   GlobalAccess& Connection, const ValueDisplayOptions& Options);

// The next page of the level whose marker ends Parent's rows: hands the first new row to
// select (when one came and select is given) before the marker is removed, and returns
// it (invalid when none came). Nothing happens when the last row is not a marker.
QModelIndex FetchNextPage(GlobalTreeModel& Tree, const QModelIndex& Parent,
                          GlobalAccess& Connection, const ValueDisplayOptions& Options,
                          const std::function<void(const QModelIndex&)>& select = {});

// Fetches the next page of the level of the selected node, selects and shows the end of
// it, and calls click (the window's selection display).
void GENextBtnClick(const std::function<void()>& click, QTreeView* TreeView,
                    GlobalAccess& Connection, const ValueDisplayOptions& Options);

// The reference box's key handler: on Enter (consumed: Key becomes 0) shows Reference in
// the tree. Refused references show why (captioned with the form's title) and empty
// the tree; nothing is sent for them. An unclosed reference does nothing.
void GEReferenceEditKeyDown(QWidget* Form, int& Key, Qt::KeyboardModifiers Shift,
                            QTreeView* TreeView, GlobalAccess& Connection,
                            const std::string& Reference, const ValueDisplayOptions& Options);

// The value of Reference, or "" when the request fails.
std::string Read(const std::string& Reference, GlobalAccess& Connection);

// Makes a reference typed with bare quotes inside its string subscripts valid M: inside
// a quoted part a quote followed by ")" or "," closes the part, others are doubled.
std::string FixReferenceQuotes(const std::string& Text);

// Adds one wildcard search result as a chain of rows, from the global name down to the
// found node, and returns the deepest row (invalid when nothing was added). Reference is
// an M expression whose value is the found reference.
QModelIndex AddReferencePath(GlobalTreeModel& Tree, const std::string& Reference,
                             GlobalAccess& Connection, const ValueDisplayOptions& Options);

// Saves the settings (FetchTimes, MaxLen) and the window's placement under RegKey.
void GEFormClose(QWidget* Form, const ValueDisplayOptions& Options);

} // namespace oskra::globaleditor
