// "Database File Properties": the name and size limit of a new data file, starting from the
// default data directory.
#pragma once

#include <QDialog>

class QLineEdit;

namespace oskra::controlcenter {

class TFilePropForm : public QDialog
{
public:
    TFilePropForm(const QString& defaultDirectory, QWidget* parent);
    // The trimmed file name.
    std::string fileName() const;
    long long sizeLimit() const;

private:
    QLineEdit* edtName;
    QLineEdit* edtSizeLimit;
};

} // namespace oskra::controlcenter
