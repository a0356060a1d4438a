/*
 * Shows one model in two stacked views, a report with columns and a plain list of names. Both use
 * the report's selection model, so the selection carries over when setViewStyle changes the
 * visible view, and selectedRows and selectRows have one selection to deal with. Double clicks and
 * context menu requests of either view leave through the signals of this widget.
 */
#include "controlcenter/ObjectListView.h"

#include "controlcenter/ObjectListModel.h"

#include <QHeaderView>
#include <QListView>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace oskra::controlcenter {

namespace {

QStringList captionsOf(std::initializer_list<ListColumn> columns)
{
    QStringList captions;
    for (const ListColumn& column : columns)
        captions << column.caption;
    return captions;
}

} // namespace

ObjectListView::ObjectListView(QWidget* parent, const QString& objectName,
                               std::initializer_list<ListColumn> columns, bool multiSelect)
    : QStackedWidget(parent), m_model(new ObjectListModel(captionsOf(columns), this)),
      m_report(new QTreeView(this)), m_plain(new QListView(this))
{
    setObjectName(objectName);
    m_report->setObjectName(objectName + "Report");
    m_plain->setObjectName(objectName + "List");

    m_report->setRootIsDecorated(false);
    m_report->setUniformRowHeights(true);
    m_report->setAllColumnsShowFocus(true);
    // The columns exist only once the model is set, so the widths must come after this; a width of
    // 0 or less keeps the default.
    m_report->setModel(m_model);
    int i = 0;
    for (const ListColumn& column : columns) {
        if (column.width > 0)
            m_report->setColumnWidth(i, column.width);
        ++i;
    }

    // Names flow top to bottom in columns; the layout runs in batches so that a long
    // list stays responsive while it is laid out.
    m_plain->setViewMode(QListView::ListMode);
    m_plain->setFlow(QListView::TopToBottom);
    m_plain->setWrapping(true);
    m_plain->setResizeMode(QListView::Adjust);
    m_plain->setLayoutMode(QListView::Batched);
    // The small images of the report, not the list view's larger default.
    const int small = m_plain->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_plain);
    m_plain->setIconSize(QSize(small, small));
    m_plain->setModel(m_model);
    // Must follow both setModel calls, because setModel gives a view a new selection model of its
    // own.
    m_plain->setSelectionModel(m_report->selectionModel());

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_report), static_cast<QAbstractItemView*>(m_plain)}) {
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QAbstractItemView::doubleClicked, this, &ObjectListView::itemActivated);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            // The position arrives in viewport coordinates, so the viewport maps it to the screen.
            emit contextMenuAt(view->viewport()->mapToGlobal(at));
        });
        addWidget(view);
    }
    // Runs after the addWidget calls, since setViewStyle reads the current view at once.
    setViewStyle(ListViewStyle::Report);
}

QAbstractItemView* ObjectListView::currentView() const
{
    return static_cast<QAbstractItemView*>(currentWidget());
}

void ObjectListView::setViewStyle(ListViewStyle style)
{
    // Read before the switch, because the view that gets hidden loses the focus.
    const bool hadFocus = currentView()->hasFocus();
    setCurrentWidget(style == ListViewStyle::Report ? static_cast<QWidget*>(m_report) : m_plain);
    setFocusProxy(currentView());
    if (hadFocus)
        currentView()->setFocus();
}

ListViewStyle ObjectListView::viewStyle() const
{
    return currentWidget() == m_report ? ListViewStyle::Report : ListViewStyle::List;
}

std::vector<int> ObjectListView::selectedRows() const
{
    std::vector<int> rows;
    // selectedIndexes has an entry per cell: rows 3 and 1 selected across two columns give 3, 3,
    // 1, 1, which sort and unique turn into 1, 3.
    for (const QModelIndex& index : m_report->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void ObjectListView::selectRows(const std::vector<int>& rows)
{
    QItemSelection selection;
    for (int row : rows)
        selection.select(m_model->index(row, 0), m_model->index(row, 0));
    // The Rows flag widens the first-column cells to whole rows; an empty vector clears the
    // selection.
    m_report->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
}

bool ObjectListView::holds(const QObject* object) const
{
    // Mouse events reach the viewports rather than the views, so those count as well; null gives
    // false.
    return object && (object == this || object == m_report || object == m_plain ||
                      object == m_report->viewport() || object == m_plain->viewport());
}

void setListViewStyle(ObjectListView& view, ListViewStyle style)
{
    view.setViewStyle(style);
}

} // namespace oskra::controlcenter
