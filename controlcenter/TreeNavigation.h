// What the database payloads may do with the main window's tree: bring a child of their
// own node forward (a double-click in their list opens the node of the same caption).
#pragma once

#include <QPersistentModelIndex>
#include <QString>

namespace oskra::controlcenter {

class TTreeNavigation
{
public:
    virtual ~TTreeNavigation() = default;

    // Expands parent, finds its child captioned exactly caption, makes it visible and
    // selects it (which activates its payload); with focusTree the tree takes the focus.
    // Nothing happens when there is no such child.
    virtual void SelectChild(const QPersistentModelIndex& parent, const QString& caption,
                             bool focusTree) = 0;
};

} // namespace oskra::controlcenter
