// ImportGlobalsForm.h.
#include "transfer/dialogs/ImportGlobalsForm.h"

#include "platform/ByteText.h"
#include "transfer/GlobalImport.h"
#include "transfer/TransferServer.h"

#include <QButtonGroup>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace oskra::transfer {

namespace {

// Lets the user pick the layout of a global file and previews the header and info text as read in
// that layout. Each pick, and each showing of the dialog, reads the file again through
// rgFormatClick, so FileName must be set before the dialog is shown. The array order gives the
// radio button ids, which Format and SelectFormat translate back and forth.
constexpr GlobalFormat Formats[] = {GlobalFormat::CacheStream, GlobalFormat::CacheVariableLength,
                                    GlobalFormat::MsmStream, GlobalFormat::MsmVariableLength};

} // namespace

TImportGlobalsForm::TImportGlobalsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ImportGlobalsForm");
    setWindowTitle("Confirm Global Import Format");
    setModal(true);
    rgFormat = new QGroupBox("Select which format is used:", this);
    rgFormat->setObjectName("rgFormat");
    rgFormatButtons = new QButtonGroup(this);
    auto* formats = new QVBoxLayout(rgFormat);
    for (int i = 0; i < static_cast<int>(std::size(Formats)); ++i) {
        auto* button =
            new QRadioButton(QString::fromStdString(GlobalFormatName(Formats[i])), rgFormat);
        formats->addWidget(button);
        rgFormatButtons->addButton(button, i);
    }
    // Done before the signals are connected, and no file name is known yet, so nothing is read
    // here.
    SelectFormat(GlobalFormat::CacheVariableLength);
    edtHeader = new QLineEdit(this);
    edtHeader->setObjectName("edtHeader");
    edtHeader->setReadOnly(true);
    edtInfo = new QLineEdit(this);
    edtInfo->setObjectName("edtInfo");
    edtInfo->setReadOnly(true);
    auto* texts = new QFormLayout;
    texts->setRowWrapPolicy(QFormLayout::WrapAllRows);
    texts->addRow("File was exported with header:", edtHeader);
    texts->addRow("Exported by:", edtInfo);
    btnImport = new QPushButton("Import", this);
    btnImport->setObjectName("btnImport");
    btnImport->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(rgFormat);
    column->addLayout(texts);
    column->addLayout(buttons);
    resize(420, sizeHint().height());

    connect(rgFormatButtons, &QButtonGroup::idClicked, this, &TImportGlobalsForm::rgFormatClick);
    connect(btnImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

GlobalFormat TImportGlobalsForm::Format() const
{
    // With no button checked the id is -1, and the variable-length Cache layout stands in for it.
    const int id = rgFormatButtons->checkedId();
    return id >= 0 ? Formats[id] : GlobalFormat::CacheVariableLength;
}

// Checking a button from code does not emit idClicked, so the preview stays as it was. Call this
// before showing the dialog, or call rgFormatClick afterwards. A format that is not in the array
// leaves the choice unchanged.
void TImportGlobalsForm::SelectFormat(GlobalFormat format)
{
    for (int i = 0; i < static_cast<int>(std::size(Formats)); ++i)
        if (Formats[i] == format)
            rgFormatButtons->button(i)->setChecked(true);
}

void TImportGlobalsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Fills the preview for the format chosen beforehand, since no click has happened yet.
    rgFormatClick();
}

void TImportGlobalsForm::rgFormatClick()
{
    // Tested here because Format would hide the missing choice behind its default and the file
    // would be read in a layout nobody picked.
    if (rgFormatButtons->checkedId() < 0) {
        edtHeader->setText("Sorry, it is unknown format.");
        edtInfo->clear();
        return;
    }
    try {
        const GlobalFileHeader header =
            ReadGlobalFileHeader(QFile::encodeName(FileName).toStdString(), Format());
        edtHeader->setText(platform::toQString(header.header));
        edtInfo->setText(platform::toQString(header.info));
    } catch (const TransferError& error) {
        // A file that does not fit the layout is an ordinary outcome while trying formats, so the
        // reason goes into the header box instead of a message box, and the info of the previous
        // try is cleared.
        edtHeader->setText(QString::fromStdString(error.what()));
        edtInfo->clear();
    }
}

} // namespace oskra::transfer
