// "Oskra Database Configuration": the databases of oskradb.ini with their options; adds,
// edits and deletes definitions through TDatabasePropForm. Deleting a definition leaves
// its data files on disk.
#pragma once

#include "controlcenter/config/ConfigQueries.h"
#include "controlcenter/config/DatabaseUtil.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

namespace oskra::controlcenter {

class TDatabaseConfigForm : public QDialog
{
public:
    TDatabaseConfigForm(connection::TOskConnect& connect, QWidget* parent);

    void FormShow();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRow(QTreeWidgetItem* item, const DB& db);
    DB* dbOf(QTreeWidgetItem* item) const;

    ConfigQueries m_queries;
    DatabaseDefinitions m_definitions;
    DBList m_list;
    QTreeWidget* lwDatabases;
    bool m_shown = false;
};

} // namespace oskra::controlcenter
