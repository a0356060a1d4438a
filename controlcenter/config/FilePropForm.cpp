// FilePropForm.h.
#include "controlcenter/config/FilePropForm.h"

#include "controlcenter/config/DatabaseUtil.h"
#include "platform/DialogParts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

namespace oskra::controlcenter {

// Builds a dialog that asks for a new data file's name and size limit, with the default directory
// shown read-only above them. The dialog neither checks nor creates the file; the caller takes
// both values through the accessors after it closes.
TFilePropForm::TFilePropForm(const QString& defaultDirectory, QWidget* parent) : QDialog(parent)
{
    setObjectName("FilePropForm");
    setWindowTitle("Database File Properties");
    auto* grid = new QGridLayout;
    QLineEdit* dir =
        platform::addCaptionedEdit(this, grid, 0, "Default datafiles directory:", "edtDefDir");
    dir->setText(defaultDirectory);
    dir->setReadOnly(true);
    dir->setMinimumWidth(320);
    edtName = platform::addCaptionedEdit(this, grid, 1, "Data file name:", "edtName");
    // The name field starts with the directory and the cursor stands behind it, so the user only
    // types the file name. The directory is joined as it comes, without an added separator.
    edtName->setText(defaultDirectory);
    edtName->setCursorPosition(static_cast<int>(defaultDirectory.size()));
    auto* group = new QGroupBox("File size limit (MegaBytes):", this);
    auto* groupGrid = new QGridLayout(group);
    edtSizeLimit = platform::addCaptionedEdit(
        group, groupGrid, 0,
        "Enter new file size limit or clear editor for unlimited size:", "edtSizeLimit");
    grid->addWidget(group, 2, 0, 1, 2);
    platform::layOutFieldsAndButtons(this, grid,
                                     platform::makeOkCancelButtons(this, "&OK", "&Cancel"));
    edtName->setFocus();
}

std::string TFilePropForm::fileName() const
{
    return edtName->text().trimmed().toStdString();
}

// An empty field gives 0, which is unlimited, and so does a negative number.
long long TFilePropForm::sizeLimit() const
{
    return parseLimit(edtSizeLimit->text().toStdString());
}

} // namespace oskra::controlcenter
