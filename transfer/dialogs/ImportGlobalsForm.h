// TImportGlobalsForm ("Confirm Global Import Format"): the user names the layout of a
// global file (nothing detects it) and sees the file's first two items read in that
// layout, the header and who exported it. "Import" closes with OK.
#pragma once

#include "transfer/GlobalFile.h"

#include <QDialog>
#include <QString>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace oskra::transfer {

class TImportGlobalsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TImportGlobalsForm(QWidget* parent = nullptr);

    // Set by the caller before the dialog is shown.
    QString FileName;

    QGroupBox* rgFormat;
    QButtonGroup* rgFormatButtons;
    QLineEdit* edtHeader;
    QLineEdit* edtInfo;
    QPushButton* btnImport;
    QPushButton* btnCancel;

    GlobalFormat Format() const;
    void SelectFormat(GlobalFormat format);

public slots:
    void rgFormatClick();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace oskra::transfer
