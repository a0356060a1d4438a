// FileLimitForm.h.
#include "controlcenter/config/FileLimitForm.h"

#include "controlcenter/config/DatabaseUtil.h"
#include "platform/DialogParts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace oskra::controlcenter {

// Builds a dialog that shows a data file's name and present limit read-only and offers one
// editable field for the new limit. The field starts empty, and an empty field means unlimited, so
// confirming without typing yields 0 rather than the current limit. Nothing is stored here: the
// caller reads newLimit and applies it.
TFileLimitForm::TFileLimitForm(const QString& fileName, long long currentLimit, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("FileLimitForm");
    setWindowTitle("Database File Limit");
    auto* grid = new QGridLayout;
    QLineEdit* name =
        platform::addCaptionedEdit(this, grid, 0, "File name to limit by size:", "edtFileName");
    name->setText(fileName);
    name->setReadOnly(true);
    name->setMinimumWidth(320);
    auto* group = new QGroupBox("File size limit (MegaBytes):", this);
    auto* groupGrid = new QGridLayout(group);
    QLineEdit* current =
        platform::addCaptionedEdit(group, groupGrid, 0, "Current file size limit:", "edtCurLimit");
    current->setText(QString::number(currentLimit));
    current->setReadOnly(true);
    edtNewLimit = platform::addCaptionedEdit(
        group, groupGrid, 1,
        "Enter new file size limit or clear editor for unlimited size:", "edtNewLimit");
    grid->addWidget(group, 1, 0, 1, 2);
    platform::layOutFieldsAndButtons(this, grid,
                                     platform::makeOkCancelButtons(this, "OK", "&Cancel"));
}

// Goes through parseLimit, so "100 MB" gives 100 and a negative entry gives 0.
long long TFileLimitForm::newLimit() const
{
    return parseLimit(edtNewLimit->text().toStdString());
}

} // namespace oskra::controlcenter
