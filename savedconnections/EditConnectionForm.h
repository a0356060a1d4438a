// TEditConnectionForm, the "Edit Connection" dialog: the five texts of one connection.
// Used empty (Port shows "5000") to add a connection and filled with the name read-only
// to edit one. It refuses, with a message and staying open, a name that cannot be
// stored. It does not save: the Select Connection dialog does.
#pragma once

#include "savedconnections/Connection.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace oskra::savedconnections {

class TEditConnectionForm : public QDialog
{
    Q_OBJECT

public:
    explicit TEditConnectionForm(QWidget* parent = nullptr);

    void setConnection(const TConnection& connection);
    TConnection connection() const;
    // Editing an existing connection: the name cannot change.
    void setNameReadOnly(bool readOnly);

    QLineEdit* edtName;
    QLineEdit* edtAddress;
    QLineEdit* edtHost;
    QLineEdit* edtPort;
    QLineEdit* edtDatabase;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    void FormShow();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace oskra::savedconnections
