// FirstLinesForm.h.
#include "controlcenter/objectlists/FirstLinesForm.h"

#include "platform/ByteText.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oskra::controlcenter {

// The widgets get the dialog as parent, directly or through the layout, and are deleted with it.
// Close accepts the dialog, which hides it without clearing the rows.
TFirstLinesForm::TFirstLinesForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("FirstLinesForm");
    setWindowTitle("Routine's First Lines");
    lvLines = new QTreeWidget(this);
    lvLines->setObjectName("lvLines");
    lvLines->setRootIsDecorated(false);
    lvLines->setHeaderLabels({"Routine", "First Line"});
    lvLines->setColumnWidth(0, 180);
    lvLines->setColumnWidth(1, 450);
    btnSaveAs = new QPushButton("Save As...", this);
    btnSaveAs->setObjectName("btnSaveAs");
    btnClose = new QPushButton("Close window", this);
    btnClose->setObjectName("btnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSaveAs);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvLines);
    layout->addLayout(buttons);
    resize(680, 360);
    connect(btnSaveAs, &QPushButton::clicked, this, &TFirstLinesForm::btnSaveAsClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TFirstLinesForm::SetRows(const FirstLineRows& rows)
{
    // The original strings are kept beside the list because SaveTo writes these bytes, not the
    // converted texts of the list items.
    m_rows = rows;
    lvLines->clear();
    // The items are created without a parent; addTopLevelItems hands them to the tree, which then
    // owns them and deletes them on the next clear.
    QList<QTreeWidgetItem*> items;
    for (const auto& [caption, line] : rows)
        items << new QTreeWidgetItem(
            QStringList{platform::toQString(caption), platform::toQString(line)});
    lvLines->addTopLevelItems(items);
}

bool TFirstLinesForm::SaveTo(const QString& fileName) const
{
    QFile file(fileName);
    // The Text flag turns each LF of FirstLinesText into the platform's line end, and Truncate
    // discards the old content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const std::string text = FirstLinesText(m_rows);
    // An error (-1) or a short count also gives false, not only a failed open.
    return file.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
}

void TFirstLinesForm::btnSaveAsClick()
{
    QFileDialog dialog(this, "Save As");
    dialog.setObjectName("SaveDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"Text Files (*.txt)", "All Files (*)"});
    // A name typed without a suffix gets one: "lines" becomes "lines.txt".
    dialog.setDefaultSuffix("txt");
    // Cancelling ends here without a message, and the second test makes front() valid below.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (!SaveTo(dialog.selectedFiles().front()))
        platform::showMessage(this, windowTitle(), "Failed to open file to write.",
                              QMessageBox::Critical);
}

} // namespace oskra::controlcenter
