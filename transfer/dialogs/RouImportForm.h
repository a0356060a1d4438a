// TRouImportForm ("Routine Import"), the routine import wizard over RoutineImport.h:
//   Options  the file's layout (preselected from its "~Format=" marker) and its two header
//            texts;
//   List     the routines of the file, all checked, what to do with existing ones, and
//            whether to compile after the import;
//   Result   the result lines: imported routines, compiler output, "All done.".
// The import runs inside the dialog and lets window messages run between routines and
// lines, so Close, which reads "&Cancel" meanwhile, stops it at the next check.
#pragma once

#include "connection/Oskconnect.h"
#include "transfer/RoutineFile.h"

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace oskra::transfer {

class TCheckList;

class TRouImportForm : public QDialog
{
    Q_OBJECT

public:
    TRouImportForm(connection::TOskConnect& connection, QWidget* parent = nullptr);

    // Set by the caller before the dialog is shown.
    QString FileName;

    QStackedWidget* NB;
    QWidget* pgOptions;
    QWidget* pgList;
    QWidget* pgResult;
    QGroupBox* rgFormat;
    QButtonGroup* rgFormatButtons;
    QLineEdit* edtHeader;
    QLineEdit* edtInfo;
    TCheckList* lbNames;
    QButtonGroup* rgOwerwrite;
    QCheckBox* cbCompile;
    QPushButton* btnCheckAll;
    QPushButton* btnUncheckAll;
    QPlainTextEdit* Memo;
    QPushButton* btnBack;
    QPushButton* btnNext;
    QPushButton* btnClose;

    bool ImportCancelled = false;
    bool ImportIdle = true;

    RoutineFormat Format() const;

public slots:
    void FormShow();
    void rgFormatClick();
    void btnBackClick();
    void btnNextClick();
    void btnCloseClick();
    void btnCheckAllClick();
    void btnUncheckAllClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ListPass();
    void ImportPass();
    void AddLine(const std::string& text);

    connection::TOskConnect& m_connection;
};

} // namespace oskra::transfer
