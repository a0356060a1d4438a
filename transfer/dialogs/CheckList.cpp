// CheckList.h.
#include "transfer/dialogs/CheckList.h"

#include "platform/ByteText.h"

#include <QResizeEvent>

namespace oskra::transfer {

// Shows names as checkable items that flow down and wrap into a set number of columns. SetNames
// replaces the content, CheckAll changes the marks, and CheckedNames turns the marked items back
// into byte strings. The grid is worked out again on each resize, dividing by the column count, so
// that count must not be zero.
TCheckList::TCheckList(QWidget* parent, int columns) : QListWidget(parent), m_columns(columns)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
}

void TCheckList::SetNames(const std::vector<std::string>& names)
{
    clear();
    for (const std::string& name : names) {
        // Passing the list as parent also appends the item, so no addItem call follows.
        auto* item = new QListWidgetItem(platform::toQString(name), this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
}

void TCheckList::CheckAll(bool checked)
{
    for (int row = 0; row < count(); ++row)
        item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

std::vector<std::string> TCheckList::CheckedNames() const
{
    std::vector<std::string> names;
    for (int row = 0; row < count(); ++row)
        if (item(row)->checkState() == Qt::Checked)
            names.push_back(platform::toBytes(item(row)->text()));
    return names;
}

void TCheckList::resizeEvent(QResizeEvent* event)
{
    // The columns share the width.
    const int width = viewport()->width() / m_columns - spacing() - 2;
    // With 3 columns, no spacing and a viewport 100 wide, the share is 33 - 2 = 31, which is
    // raised to 40; fewer columns then fit than asked for.
    setGridSize(QSize(std::max(width, 40), fontMetrics().height() + 6));
    QListWidget::resizeEvent(event);
}

} // namespace oskra::transfer
