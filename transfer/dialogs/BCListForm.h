// TBCListForm ("List of compiled routines"): the compiled routines of a bytecode file, all
// checked, with the file's header, and what to do with a routine that exists already.
#pragma once

#include "transfer/TransferMonitor.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace oskra::transfer {

class TCheckList;

// The radio group "If this routine[s] already exists:" of the import dialogs.
QGroupBox* MakeOverwriteGroup(QWidget* parent, QButtonGroup*& buttons);
OverwriteMode OverwriteModeOf(const QButtonGroup* buttons);

class TBCListForm : public QDialog
{
    Q_OBJECT

public:
    explicit TBCListForm(QWidget* parent = nullptr);

    QLabel* lblFile;
    QLineEdit* edtHeader;
    TCheckList* lbNames;
    QButtonGroup* rgOwerwrite;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void SetListing(const QString& fileName, const std::string& header,
                    const std::vector<std::string>& names);
    std::vector<std::string> Selected() const;
    OverwriteMode Overwrite() const { return OverwriteModeOf(rgOwerwrite); }
};

} // namespace oskra::transfer
