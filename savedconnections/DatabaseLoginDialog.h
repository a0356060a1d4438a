// The "Database Login" dialog: the database being logged on to (read-only), a user
// name and a masked password. It only collects the two texts; judging them is the
// server's business (LoginToServer).
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace oskra::savedconnections {

class DatabaseLoginDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DatabaseLoginDialog(QWidget* parent = nullptr);

    QLabel* lblDatabaseName;
    QLineEdit* edtUserName;
    QLineEdit* edtPassword;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows the dialog with the database name and the two texts, and fills them in from
// what the user typed. True when the user pressed OK.
bool askDatabaseLogin(QWidget* parent, const QString& databaseName, QString& userName,
                      QString& password);

} // namespace oskra::savedconnections
