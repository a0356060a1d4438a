// TConnectForm, the "Select Connection" dialog: the saved connections in a list, rebuilt
// from the store each time the dialog is shown, with Add, Edit and Delete. Adding and
// editing save at once, whether the dialog then ends with OK or Cancel. The program
// takes the chosen record with GetConnection and applies it to its connection itself.
#pragma once

#include "savedconnections/Connection.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace oskra::savedconnections {

class TConnectForm : public QDialog
{
    Q_OBJECT

public:
    explicit TConnectForm(QWidget* parent = nullptr);

    // False when no row is selected; otherwise the selected row's record.
    bool GetConnection(TConnection& connection) const;

    QLabel* lblConnections;
    QTreeWidget* lwConnections;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;

public slots:
    void FormShow();
    void lwConnectionsDblClick();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidgetItem* addRow(const TConnection& connection);
    QTreeWidgetItem* selectedRow() const;
    bool hasRowNamed(const QString& name) const;
};

} // namespace oskra::savedconnections
