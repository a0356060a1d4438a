// The list of a routines, globals or bytecode page: one ObjectListModel shown either as a
// detailed report (a tree view with its header and every column) or as a plain list (a
// list view of the names flowing in columns). The two views share the model and one
// selection, so switching keeps what is selected, and the page's commands read the
// selection here whichever view is up.
#pragma once

#include "controlcenter/ListViews.h"

#include <QStackedWidget>

#include <initializer_list>
#include <vector>

class QAbstractItemView;
class QListView;
class QTreeView;

namespace oskra::controlcenter {

class ObjectListModel;

class ObjectListView : public QStackedWidget
{
    Q_OBJECT

public:
    ObjectListView(QWidget* parent, const QString& objectName,
                   std::initializer_list<ListColumn> columns, bool multiSelect);

    ObjectListModel& model() const { return *m_model; }
    QTreeView* reportView() const { return m_report; }
    QListView* plainView() const { return m_plain; }
    // The view up now; it takes the focus given to the list.
    QAbstractItemView* currentView() const;

    void setViewStyle(ListViewStyle style);
    ListViewStyle viewStyle() const;

    // The model rows of the selection, ascending (the list's order).
    std::vector<int> selectedRows() const;
    // Selects exactly these rows.
    void selectRows(const std::vector<int>& rows);

    // Whether the widget is this list or one of its views (or their viewports).
    bool holds(const QObject* object) const;

signals:
    // A double-click on an item.
    void itemActivated();
    // The pop-up menu asked for, at a global position.
    void contextMenuAt(const QPoint& globalPosition);

private:
    ObjectListModel* m_model;
    QTreeView* m_report;
    QListView* m_plain;
};

void setListViewStyle(ObjectListView& view, ListViewStyle style);

} // namespace oskra::controlcenter
