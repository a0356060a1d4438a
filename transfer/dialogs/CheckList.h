// The check lists of the import dialogs (routines, compiled routines): a list of checkable
// names flowing down and then across in columns, with helpers to fill it all checked, to
// check or uncheck every item and to read the checked names in list order.
#pragma once

#include <QListWidget>

#include <string>
#include <vector>

namespace oskra::transfer {

class TCheckList : public QListWidget
{
    Q_OBJECT

public:
    TCheckList(QWidget* parent, int columns);

    void SetNames(const std::vector<std::string>& names);
    void CheckAll(bool checked);
    std::vector<std::string> CheckedNames() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_columns;
};

} // namespace oskra::transfer
