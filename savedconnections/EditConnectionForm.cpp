// The Edit Connection dialog; see EditConnectionForm.h.
#include "savedconnections/EditConnectionForm.h"

#include "platform/DialogParts.h"
#include "platform/MessageBox.h"
#include "savedconnections/ConnectionStore.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>

namespace oskra::savedconnections {

using namespace platform;

TEditConnectionForm::TEditConnectionForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditConnectionForm"));
    setWindowTitle(QStringLiteral("Edit Connection"));

    auto* fields = new QGridLayout;
    int row = 0;
    // Captures row by reference, so each call takes the next grid row: the order of the five calls
    // below, rows 0 to 4, is the order on screen.
    const auto addField = [&](const QString& caption, const QString& name) {
        QLineEdit* edit = addCaptionedEdit(this, fields, row++, caption, name);
        edit->setMinimumWidth(220);
        return edit;
    };
    edtName = addField(QStringLiteral("Connection &Name:"), QStringLiteral("edtName"));
    // With a limit of 87 the field takes 88 characters. An 88-character name therefore reaches
    // connectionNameProblem in accept() and is refused with a message; a field limit of 87 would
    // cut a pasted name silently.
    edtName->setMaxLength(MaxConnectionNameLength + 1); // one over, so the limit is reported
    edtAddress = addField(QStringLiteral("&Address:"), QStringLiteral("edtAddress"));
    edtHost = addField(QStringLiteral("&Host:"), QStringLiteral("edtHost"));
    edtPort = addField(QStringLiteral("&Port:"), QStringLiteral("edtPort"));
    edtDatabase = addField(QStringLiteral("&Database:"), QStringLiteral("edtDatabase"));

    const DialogButtons buttons =
        makeOkCancelButtons(this, QStringLiteral("&OK"), QStringLiteral("&Cancel"));
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;

    layOutFieldsAndButtons(this, fields, buttons);

    setTabOrder(edtName, edtAddress);
    setTabOrder(edtAddress, edtHost);
    setTabOrder(edtHost, edtPort);
    setTabOrder(edtPort, edtDatabase);
    setTabOrder(edtDatabase, btnOK);
    setTabOrder(btnOK, btnCancel);
}

void TEditConnectionForm::setConnection(const TConnection& connection)
{
    edtName->setText(connection.Name);
    edtAddress->setText(connection.Address);
    edtHost->setText(connection.Host);
    edtPort->setText(connection.Port);
    edtDatabase->setText(connection.Database);
}

// Returns the texts exactly as they stand in the fields, without trimming or checking.
TConnection TEditConnectionForm::connection() const
{
    // The values are matched by position, and Host comes before Address here although the form
    // shows Address first. Swapping two of them would still compile and fill the wrong fields.
    return TConnection{edtName->text(), edtHost->text(), edtAddress->text(), edtPort->text(),
                       edtDatabase->text()};
}

void TEditConnectionForm::setNameReadOnly(bool readOnly)
{
    // Read-only stops the user's typing but not setText(), so setConnection() works before or
    // after this call.
    edtName->setReadOnly(readOnly);
    QPalette palette = edtName->palette();
    // The colours come from the form's palette, not the edit's, because the edit's own Base may
    // already have been replaced by an earlier call.
    palette.setColor(QPalette::Base, readOnly ? this->palette().color(QPalette::Button)
                                              : this->palette().color(QPalette::Base));
    edtName->setPalette(palette);
}

void TEditConnectionForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window restored by the window system is not shown anew.
    if (!event->spontaneous())
        FormShow();
}

void TEditConnectionForm::FormShow()
{
    if (edtName->isReadOnly())
        edtAddress->setFocus();
    else
        edtName->setFocus();
    // Runs at each non-spontaneous show, after any setConnection() made beforehand: a port already
    // filled in stays, while a connection saved without one shows 5000 and returns it on OK.
    if (edtPort->text().isEmpty())
        edtPort->setText(QStringLiteral("5000"));
}

void TEditConnectionForm::accept()
{
    // A read-only name belongs to a connection that already exists, so only a name the user could
    // type is checked.
    if (!edtName->isReadOnly()) {
        const QString problem = connectionNameProblem(edtName->text());
        if (!problem.isEmpty()) {
            showMessage(this, windowTitle(), problem, QMessageBox::Critical, QMessageBox::Ok);
            // The rejected name is selected so that the next keystroke replaces it; returning
            // before QDialog::accept() keeps the dialog open.
            edtName->setFocus();
            edtName->selectAll();
            return;
        }
    }
    QDialog::accept();
}

} // namespace oskra::savedconnections
