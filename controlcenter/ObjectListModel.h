// The rows of a routines, globals or bytecode list as a table model: the caption with its
// image in the first column, the date in the second. The rows stay the plain vector the
// server layer returned, so a list of 20 000 names costs no widget item per row, and a
// view asks only for the rows it paints. The order is the order given: the server layer
// sorts where a list must be sorted.
#pragma once

#include "controlcenter/objectlists/ObjectRows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QStringList>

#include <string>
#include <vector>

namespace oskra::controlcenter {

class ObjectListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ObjectListModel(QStringList headers, QObject* parent = nullptr);

    // Replaces every row in one reset; images[i] is row i's image index (no image for the
    // rows past its end).
    void setRows(std::vector<ObjectRow> rows, std::vector<int> images = {});
    const std::vector<ObjectRow>& rows() const { return m_rows; }

    // A cell's bytes as the list shows them: column 0 the caption, column 1 the date.
    const std::string& cell(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList m_headers;
    std::vector<ObjectRow> m_rows;
    std::vector<int> m_images;
    // One icon per image index, made on first use: the rows share a handful of pictures.
    mutable QHash<int, QIcon> m_icons;
};

} // namespace oskra::controlcenter
