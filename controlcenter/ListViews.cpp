/*
 * Creates the list widgets and the button pairs that the pages are put together from, and switches
 * a list between its two looks. The style is not stored separately: setListViewStyle hides or
 * shows the header, and listViewStyle reads the style back from that, so other code must not
 * toggle the header by itself. Widgets belong to the parent passed in, which deletes them.
 */
#include "controlcenter/ListViews.h"

#include "platform/ThemedIcon.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace oskra::controlcenter {

QTreeWidget* makeListView(QWidget* parent, const QString& objectName,
                          std::initializer_list<ListColumn> columns, bool multiSelect)
{
    auto* view = new QTreeWidget(parent);
    view->setObjectName(objectName);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::SingleSelection);
    QStringList captions;
    for (const ListColumn& column : columns)
        captions << column.caption;
    view->setHeaderLabels(captions);
    int i = 0;
    for (const ListColumn& column : columns) {
        // A width of 0 leaves the column at Qt's default; a last column then fills the remaining
        // space, as QTreeView stretches the last section by default.
        if (column.width > 0)
            view->setColumnWidth(i, column.width);
        ++i;
    }
    return view;
}

void setListViewStyle(QTreeWidget& view, ListViewStyle style)
{
    const bool report = style == ListViewStyle::Report;
    view.setHeaderHidden(!report);
    // Starts at 1 because column 0 holds the name, which both styles show. With two columns, List
    // hides column 1 and the header.
    for (int i = 1; i < view.columnCount(); ++i)
        view.setColumnHidden(i, !report);
}

ListViewStyle listViewStyle(const QTreeWidget& view)
{
    return view.isHeaderHidden() ? ListViewStyle::List : ListViewStyle::Report;
}

ViewButtons makeViewButtons(QWidget* parent, const QString& prefix)
{
    auto make = [parent](const QString& name, const QString& text, const QString& hint,
                         const char* themeName, QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(parent);
        button->setObjectName(name);
        button->setText(text);
        button->setIcon(platform::themedIcon(themeName, parent, icon));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolTip(text);
        button->setStatusTip(hint);
        return button;
    };
    ViewButtons buttons;
    buttons.list = make(prefix + "ViewList", "View As List", "Show list of items as list.",
                        "view-list-icons", QStyle::SP_FileDialogListView);
    buttons.report =
        make(prefix + "ViewReport", "Detailed View", "Show list of items as detailed report.",
             "view-list-details", QStyle::SP_FileDialogDetailedView);
    // The group makes checking one button uncheck the other. Neither is checked here, so the
    // caller has to check the one that matches the list's style.
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    group->addButton(buttons.list);
    group->addButton(buttons.report);
    return buttons;
}

} // namespace oskra::controlcenter
