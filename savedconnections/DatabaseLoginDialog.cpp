// The Database Login dialog; see DatabaseLoginDialog.h.
#include "savedconnections/DatabaseLoginDialog.h"

#include "platform/DialogParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace oskra::savedconnections {

using namespace platform;

// Every widget is created with the dialog as its parent, so Qt deletes it along with the dialog.
// Row 0 holds the database name, rows 1 and 2 the two edits.
DatabaseLoginDialog::DatabaseLoginDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DatabaseLoginDialog"));
    setWindowTitle(QStringLiteral("Database Login"));

    auto* databaseCaption = new QLabel(QStringLiteral("Database:"), this);
    lblDatabaseName = new QLabel(this);
    lblDatabaseName->setObjectName(QStringLiteral("lblDatabaseName"));
    lblDatabaseName->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* fields = new QGridLayout;
    fields->addWidget(databaseCaption, 0, 0);
    fields->addWidget(lblDatabaseName, 0, 1);
    edtUserName = addCaptionedEdit(this, fields, 1, QStringLiteral("&User Name:"), "edtUserName");
    edtUserName->setMinimumWidth(200);
    edtPassword = addCaptionedEdit(this, fields, 2, QStringLiteral("&Password:"), "edtPassword");
    // Only the display is masked: text() still returns what was typed, which askDatabaseLogin
    // relies on.
    edtPassword->setEchoMode(QLineEdit::Password);

    const DialogButtons buttons =
        makeOkCancelButtons(this, QStringLiteral("&OK"), QStringLiteral("Cancel"));
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;

    layOutFieldsAndButtons(this, fields, buttons);

    // Each call places its second widget after its first, so the chain has to be built from front
    // to back.
    setTabOrder(edtUserName, edtPassword);
    setTabOrder(edtPassword, btnOK);
    setTabOrder(btnOK, btnCancel);
}

void DatabaseLoginDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored; the focus then stays where the user left it.
    if (event->spontaneous())
        return;
    // A name already known: the password is what is left to type.
    if (edtUserName->text().isEmpty())
        edtUserName->setFocus();
    else
        edtPassword->setFocus();
}

// The two texts are both input and output. They are assigned only after OK, so a cancelled dialog
// leaves the caller's values as they were.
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
    // Emptied only after the text has been read; the other way round the caller would get an empty
    // password.
    dialog.edtPassword->clear();
    return true;
}

} // namespace oskra::savedconnections
