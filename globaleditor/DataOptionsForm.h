// TDataOptionsForm, the "Data Options" dialog: how many nodes a page of the tree fetches
// and how many bytes of a value a caption shows. It only shows and returns the two
// numbers; the main window applies them.
#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;

namespace oskra::globaleditor {

class TDataOptionsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TDataOptionsForm(QWidget* parent = nullptr);

    QSpinBox* FetchEdit; // with its up-down, 0 to 1000
    QSpinBox* LenEdit;   // with its up-down, 0 to 1000
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

} // namespace oskra::globaleditor
