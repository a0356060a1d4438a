// The "Data Options" dialog: two labelled number boxes with up-downs, Ok and Cancel.
#include "globaleditor/DataOptionsForm.h"

#include "platform/DialogParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace oskra::globaleditor {

// Builds two spin boxes with their labels and buttons and publishes them through the members, so
// that the code opening the dialog can fill in the numbers and read them back. No signal is
// connected here.
TDataOptionsForm::TDataOptionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("DataOptionsForm");
    setWindowTitle("Data Options");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    FetchEdit = new QSpinBox(this);
    FetchEdit->setObjectName("FetchEdit");
    // A spin box clamps what setValue gives it: 5000 would show as 1000.
    FetchEdit->setRange(0, 1000);
    LenEdit = new QSpinBox(this);
    LenEdit->setObjectName("LenEdit");
    LenEdit->setRange(0, 1000);

    auto* fetchLabel = new QLabel("&Fetch count:", this);
    // The buddy makes the ampersand letter a shortcut: Alt+F focuses FetchEdit, as Alt+S does
    // LenEdit below.
    fetchLabel->setBuddy(FetchEdit);
    auto* lenLabel = new QLabel("&Show in tree strings up to:", this);
    lenLabel->setBuddy(LenEdit);

    const platform::DialogButtons buttons = platform::makeOkCancelButtons(this, "Ok", "Cancel");
    btnOk = buttons.ok;
    btnCancel = buttons.cancel;

    auto* fields = new QGridLayout;
    fields->addWidget(fetchLabel, 0, 0);
    fields->addWidget(FetchEdit, 0, 1);
    fields->addWidget(lenLabel, 1, 0);
    fields->addWidget(LenEdit, 1, 1);
    platform::layOutFieldsAndButtons(this, fields, buttons);
}

} // namespace oskra::globaleditor
