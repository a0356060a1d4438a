// The list views of the Control Center's pages: report lists with captioned columns that
// the page's pair of view buttons switches between a detailed report (header, every
// column) and a plain list (names only). Also the view-button pair itself.
#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

class QButtonGroup;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace oskra::controlcenter {

// Stored as the list's view value: 0 plain list, 1 detailed report.
enum class ListViewStyle : int
{
    List = 0,
    Report = 1,
};

struct ListColumn
{
    QString caption;
    int width = 0; // 0: stretch to the view
};

QTreeWidget* makeListView(QWidget* parent, const QString& objectName,
                          std::initializer_list<ListColumn> columns, bool multiSelect);

void setListViewStyle(QTreeWidget& view, ListViewStyle style);
ListViewStyle listViewStyle(const QTreeWidget& view);

// The two buttons of a page, "View As List" and "Detailed View", exclusive.
struct ViewButtons
{
    QToolButton* list = nullptr;
    QToolButton* report = nullptr;
};
ViewButtons makeViewButtons(QWidget* parent, const QString& prefix);

} // namespace oskra::controlcenter
