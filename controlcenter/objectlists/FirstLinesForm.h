// TFirstLinesForm, "Routine's First Lines": the selected routines beside their first
// lines, with "Save As..." to a text file and "Close window".
#pragma once

#include "controlcenter/objectlists/FirstLines.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace oskra::controlcenter {

class TFirstLinesForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFirstLinesForm(QWidget* parent = nullptr);

    void SetRows(const FirstLineRows& rows);
    // Writes the rows to fileName as FirstLinesText; false when the file cannot be created.
    bool SaveTo(const QString& fileName) const;

    QTreeWidget* lvLines;
    QPushButton* btnSaveAs;
    QPushButton* btnClose;

public slots:
    void btnSaveAsClick();

private:
    FirstLineRows m_rows;
};

} // namespace oskra::controlcenter
