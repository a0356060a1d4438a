// BCListForm.h.
#include "transfer/dialogs/BCListForm.h"

#include "platform/ByteText.h"
#include "platform/DialogParts.h"
#include "transfer/dialogs/CheckList.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace oskra::transfer {

namespace {

// Builds the dialog that shows a bytecode file's header and a checkable list of its routines, plus
// the overwrite radio group that other dialogs can reuse. The caller fills it through SetListing,
// runs it, then reads Selected and Overwrite. The two arrays below run in parallel: the index of a
// text is also the button id and the index of the mode, so a change to one order must be made in
// both.
constexpr OverwriteMode OverwriteModes[] = {OverwriteMode::OverwriteAll,
                                            OverwriteMode::DontOverwrite, OverwriteMode::Ask};
const char* const OverwriteTexts[] = {"Overwrite all", "Don't overwrite",
                                      "Ask about each to confirm"};

} // namespace

// Hands the new button group back through buttons, owned by the returned box, so the pointer is
// valid just as long as that box lives.
QGroupBox* MakeOverwriteGroup(QWidget* parent, QButtonGroup*& buttons)
{
    auto* group = new QGroupBox("If this routine[s] already exists:", parent);
    group->setObjectName("rgOwerwrite");
    buttons = new QButtonGroup(group);
    auto* column = new QVBoxLayout(group);
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(OverwriteTexts[i], group);
        column->addWidget(button);
        // The loop index becomes the id that OverwriteModeOf uses as an array index; the second
        // button has id 1 and so means DontOverwrite.
        buttons->addButton(button, i);
    }
    buttons->button(0)->setChecked(true);
    return group;
}

OverwriteMode OverwriteModeOf(const QButtonGroup* buttons)
{
    // checkedId gives -1 when no button is checked, which must not reach the array.
    const int id = buttons->checkedId();
    return id >= 0 ? OverwriteModes[id] : OverwriteMode::OverwriteAll;
}

TBCListForm::TBCListForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("BCListForm");
    setWindowTitle("List of compiled routines");
    setModal(true);
    lblFile = new QLabel(this);
    lblFile->setObjectName("lblFile");
    lblFile->setWordWrap(true);
    edtHeader = new QLineEdit(this);
    edtHeader->setObjectName("edtHeader");
    edtHeader->setReadOnly(true);
    auto* lblNames = new QLabel("Available compiled routines:", this);
    lbNames = new TCheckList(this, 2);
    lbNames->setObjectName("lbNames");
    QGroupBox* group = MakeOverwriteGroup(this, rgOwerwrite);
    // The OK and Cancel buttons are not connected here; this constructor just places the row it
    // gets back.
    const platform::DialogButtons buttons = platform::makeOkCancelButtons(this, "OK", "Cancel");
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    auto* column = new QVBoxLayout(this);
    column->addWidget(lblFile);
    column->addWidget(edtHeader);
    column->addWidget(lblNames);
    column->addWidget(lbNames, 1);
    column->addWidget(group);
    column->addLayout(buttons.row);
    resize(420, 420);
}

void TBCListForm::SetListing(const QString& fileName, const std::string& header,
                             const std::vector<std::string>& names)
{
    lblFile->setText("File \"" + fileName + "\" exported with header:");
    edtHeader->setText(platform::toQString(header));
    lbNames->SetNames(names);
}

std::vector<std::string> TBCListForm::Selected() const
{
    return lbNames->CheckedNames();
}

} // namespace oskra::transfer
