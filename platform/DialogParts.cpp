// The shared dialog builders; see DialogParts.h.
#include "platform/DialogParts.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace oskra::platform {

// Both buttons are children of the dialog and go with it. The row has no parent yet, so the caller
// must put it into a layout, as layOutFieldsAndButtons does.
DialogButtons makeOkCancelButtons(QDialog* dialog, const QString& okText, const QString& noText)
{
    DialogButtons buttons{new QPushButton(okText, dialog), new QPushButton(noText, dialog),
                          new QHBoxLayout};
    buttons.ok->setObjectName(QStringLiteral("btnOK"));
    buttons.ok->setDefault(true);
    buttons.cancel->setObjectName(QStringLiteral("btnCancel"));
    // accept and reject are virtual: a dialog's own accept() (validation) runs.
    QObject::connect(buttons.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The stretch comes first and takes the spare width, which pushes both buttons to the right.
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.ok);
    buttons.row->addWidget(buttons.cancel);
    return buttons;
}

// The caption goes in column 0 and the edit in column 1; both belong to parent. label may be null
// when the caller has no later use for the caption.
QLineEdit* addCaptionedEdit(QWidget* parent, QGridLayout* grid, int row, const QString& caption,
                            const QString& objectName, QLabel** label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    auto* captionLabel = new QLabel(caption, parent);
    captionLabel->setBuddy(edit);
    grid->addWidget(captionLabel, row, 0);
    grid->addWidget(edit, row, 1);
    if (label)
        *label = captionLabel;
    return edit;
}

// Installs the top-level layout, so the dialog must not have one yet. Adding fields and the button
// row hands both over to it.
void layOutFieldsAndButtons(QDialog* dialog, QGridLayout* fields, const DialogButtons& buttons)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons.row);
    // Holds the dialog at its size hint, so it follows later changes of its contents but cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace oskra::platform
