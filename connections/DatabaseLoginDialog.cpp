// The Database Login dialog; see DatabaseLoginDialog.h.
#include "connections/DatabaseLoginDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Builds a modal login form, fills it from the caller's strings and hands the typed values back.
// askDatabaseLogin drives it: it creates the dialog on the stack, sets the three fields, then runs
// exec(). Showing the dialog triggers showEvent, which picks the first field to focus from the
// text already set, so the fields must be filled before exec(). The two buttons only end exec()
// with accepted or rejected; reading the fields is left to askDatabaseLogin.
DatabaseLoginDialog::DatabaseLoginDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DatabaseLoginDialog"));
    setWindowTitle(QStringLiteral("Database Login"));

    auto* databaseCaption = new QLabel(QStringLiteral("Database:"), this);
    lblDatabaseName = new QLabel(this);
    lblDatabaseName->setObjectName(QStringLiteral("lblDatabaseName"));
    lblDatabaseName->setTextInteractionFlags(Qt::TextSelectableByMouse);

    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->setMinimumWidth(200);
    auto* userCaption = new QLabel(QStringLiteral("&User Name:"), this);
    // The buddy link makes the label's mnemonic work: Alt+U moves the focus to edtUserName, as
    // Alt+P does for edtPassword below.
    userCaption->setBuddy(edtUserName);

    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    auto* passwordCaption = new QLabel(QStringLiteral("&Password:"), this);
    passwordCaption->setBuddy(edtPassword);

    auto* fields = new QGridLayout;
    fields->addWidget(databaseCaption, 0, 0);
    fields->addWidget(lblDatabaseName, 0, 1);
    fields->addWidget(userCaption, 1, 0);
    fields->addWidget(edtUserName, 1, 1);
    fields->addWidget(passwordCaption, 2, 0);
    fields->addWidget(edtPassword, 2, 1);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Enter pressed in either text field triggers this button.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Keeps the dialog at its size hint, so it fits a long database name and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(edtUserName, edtPassword);
    setTabOrder(edtPassword, btnOK);
    setTabOrder(btnOK, btnCancel);
}

void DatabaseLoginDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimized window; the
    // focus then stays where the user left it.
    if (event->spontaneous())
        return;
    // A name already known: the password is what is left to type.
    if (edtUserName->text().isEmpty())
        edtUserName->setFocus();
    else
        edtPassword->setFocus();
}

// userName and password go in as initial values and come out as typed; on cancel both keep what
// the caller passed.
bool askDatabaseLogin(QWidget* parent, const QString& databaseName, QString& userName,
                      QString& password)
{
    DatabaseLoginDialog dialog(parent);
    dialog.lblDatabaseName->setText(databaseName);
    dialog.edtUserName->setText(userName);
    dialog.edtPassword->setText(password);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    userName = dialog.edtUserName->text();
    password = dialog.edtPassword->text();
    dialog.edtPassword->clear();
    return true;
}
