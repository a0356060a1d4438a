// "Database File Limit": the size limit of one data file; the new limit is read back with
// newLimit() after OK.
#pragma once

#include <QDialog>

class QLineEdit;

namespace oskra::controlcenter {

class TFileLimitForm : public QDialog
{
public:
    TFileLimitForm(const QString& fileName, long long currentLimit, QWidget* parent);
    // The entered limit in megabytes; 0 (unlimited) when empty or not a number.
    long long newLimit() const;

private:
    QLineEdit* edtNewLimit;
};

} // namespace oskra::controlcenter
