// The About box: a few lines of text and an OK button.
#include "globaleditor/AboutBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace oskra::globaleditor {

// Builds the whole dialog in its constructor: two labels above an OK button, whose accepted signal
// closes the dialog through accept. Every widget is a child of the dialog, so Qt deletes them with
// it and no pointers are kept.
TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutBox");
    setWindowTitle("About");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* title = new QLabel("<b>Oskra Global Editor</b>", this);
    auto* text = new QLabel("Version 0.1.0\n\nBrowses and edits the globals of an Oskra "
                            "database:\nthe tree of subscripts, the values as M expressions.",
                            this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // Ties the dialog to its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace oskra::globaleditor
