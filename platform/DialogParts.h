// Small builders for the parts most dialogs share: a row of OK and Cancel buttons (named
// btnOK and btnCancel, OK the default, wired to accept and reject, right-aligned) and a
// captioned edit in a grid, whose label carries the access key to it. Layout only: no
// behaviour beyond accept and reject.
#pragma once

#include <QString>

class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace oskra::platform {

struct DialogButtons
{
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row; // to be added to the dialog's layout
};

// Creates the two buttons with the given texts ("&OK", "Cancel", ...).
DialogButtons makeOkCancelButtons(QDialog* dialog, const QString& okText,
                                  const QString& cancelText);

// Lays out a fixed-size dialog: the fields on top, a gap, then the button row.
void layOutFieldsAndButtons(QDialog* dialog, QGridLayout* fields, const DialogButtons& buttons);

// Adds "caption" and a QLineEdit named objectName as row `row` of the grid; the label's
// buddy is the edit, so its access key ("&Host:") focuses the edit.
QLineEdit* addCaptionedEdit(QWidget* parent, QGridLayout* grid, int row, const QString& caption,
                            const QString& objectName, QLabel** label = nullptr);

} // namespace oskra::platform
