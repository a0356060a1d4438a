// The "Data Options" dialog: two labelled number boxes with up-downs, Ok and Cancel.
#include "globaleditor/DataOptionsForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace oskra::globaleditor {


TDataOptionsForm::TDataOptionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("DataOptionsForm");
    setWindowTitle("Data Options");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    FetchEdit = new QSpinBox(this);
    FetchEdit->setObjectName("FetchEdit");
    FetchEdit->setRange(0, 1000);
    LenEdit = new QSpinBox(this);
    LenEdit->setObjectName("LenEdit");
    LenEdit->setRange(0, 1000);

    auto* fetchLabel = new QLabel("&Fetch count:", this);
    fetchLabel->setBuddy(FetchEdit);
    auto* lenLabel = new QLabel("&Show in tree strings up to:", this);
    lenLabel->setBuddy(LenEdit);

    btnOk = new QPushButton("Ok", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(fetchLabel, FetchEdit);
    form->addRow(lenLabel, LenEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace oskra::globaleditor
