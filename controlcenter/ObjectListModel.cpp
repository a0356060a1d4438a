/*
 * Serves captions, dates and images to the views straight from the vectors given to setRows. The
 * display text goes through cell, whose bytes become a QString only when a view asks for them, and
 * the images through m_icons, which is filled on demand. The number of columns follows the
 * headers, so a model with one header reports no date column.
 */
#include "controlcenter/ObjectListModel.h"

#include "controlcenter/NodeImages.h"
#include "platform/ByteText.h"

namespace oskra::controlcenter {

ObjectListModel::ObjectListModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers))
{
}

void ObjectListModel::setRows(std::vector<ObjectRow> rows, std::vector<int> images)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_images = std::move(images);
    endResetModel();
}

// at() throws std::out_of_range for a row outside the list; a column other than 0 gives the date.
const std::string& ObjectListModel::cell(int row, int column) const
{
    const ObjectRow& entry = m_rows.at(static_cast<std::size_t>(row));
    return column == 0 ? entry.caption : entry.date;
}

int ObjectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ObjectListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant ObjectListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() > 1)
        return {};
    if (role == Qt::DisplayRole)
        return platform::toQString(cell(index.row(), index.column()));
    // m_images may be shorter than m_rows: with 3 images for 5 rows, rows 3 and 4 get no icon.
    if (role == Qt::DecorationRole && index.column() == 0 &&
        static_cast<std::size_t>(index.row()) < m_images.size()) {
        const int image = m_images[static_cast<std::size_t>(index.row())];
        auto icon = m_icons.find(image);
        if (icon == m_icons.end())
            icon = m_icons.insert(image, NodeImageIcon(image));
        return *icon;
    }
    return {};
}

QVariant ObjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_headers.size())
        return {};
    return m_headers[section];
}

} // namespace oskra::controlcenter
