// "Database Properties": one DB edited in place — its name, options and data files. Data
// files are created on the server as they are added; the definition is written to
// oskradb.ini on OK. The rules and the writing are DatabaseDefinitions'.
#pragma once

#include "controlcenter/config/ConfigQueries.h"
#include "controlcenter/config/DatabaseUtil.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QTreeWidget;

namespace oskra::controlcenter {

class TDatabasePropForm : public QDialog
{
public:
    // list: every database of the list dialog, to keep a file out of two databases;
    // editing: an existing database, whose name cannot change.
    TDatabasePropForm(ConfigServer& server, DB& db, DBList& list, bool editing, QWidget* parent);

    void FormShow();
    void btnAddClick();
    void btnDeleteClick();
    void btnLimitClick();
    void btnSaveClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void fillFiles();
    // A new database whose name the file already has: says so and returns true.
    bool refuseTakenName();
    bool save();
    void setChanged()
    {
        if (!m_filling)
            m_changed = true;
    }

    DatabaseDefinitions m_definitions;
    ConfigServer& m_server;
    DB& m_db;
    DBList& m_list;
    QLineEdit* edtName;
    QCheckBox* cbAutoExpand;
    QCheckBox* cbMount;
    QCheckBox* cbReadonly;
    QCheckBox* cbAutoCreate;
    QCheckBox* cbJournal;
    QTreeWidget* lvFiles;
    const bool m_editing;
    bool m_changed = false;
    bool m_filling = false;
    bool m_shown = false;
};

} // namespace oskra::controlcenter
