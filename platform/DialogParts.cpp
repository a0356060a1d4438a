// The shared dialog builders; see DialogParts.h.
#include "platform/DialogParts.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DialogButtons makeOkCancelButtons(QDialog* dialog, const QString& okText, const QString& cancelText)
{
    auto* ok = new QPushButton(okText, dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Through the virtual slots, so a dialog's own accept() (validation) runs.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return {ok, cancel, row};
}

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
