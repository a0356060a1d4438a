// Small readers of the global tree model for tests: a row by its path of row numbers, a
// row's caption as shown, and the captions of one level.
#pragma once

#include "globaleditor/GlobalTreeModel.h"
#include "platform/ByteText.h"

#include <initializer_list>
#include <string>
#include <vector>

// The row at a path of row numbers from the top level: {0} is the first top row, {0, 2}
// its third child. Invalid when the path leaves the tree.
inline QModelIndex treeRow(const oskra::globaleditor::GlobalTreeModel& model,
                           std::initializer_list<int> path)
{
    QModelIndex index;
    for (const int row : path) {
        index = model.index(row, 0, index);
        if (!index.isValid())
            break;
    }
    return index;
}

// A row's caption as the view shows it, as bytes.
inline std::string caption(const QModelIndex& index)
{
    return oskra::platform::toBytes(index.data().toString());
}

// The captions of parent's rows (of the top level when parent is invalid).
inline std::vector<std::string> childCaptions(const oskra::globaleditor::GlobalTreeModel& model,
                                              const QModelIndex& parent = {})
{
    std::vector<std::string> captions;
    for (int i = 0; i < model.rowCount(parent); ++i)
        captions.push_back(caption(model.index(i, 0, parent)));
    return captions;
}
