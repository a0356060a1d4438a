/*
 * Builds the widgets of the monitor pages and draws the rate chart. Each page creates its controls
 * as its own children, so Qt deletes them with the page, and exposes them for the nodes to fill.
 * The performance page also keeps its chart and axes for its whole life: chartedRows() tells which
 * counters are selected, and showRates() replaces the lines and rescales the axes around them.
 */
#include "controlcenter/monitor/MonitorPages.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

namespace oskra::controlcenter {

namespace {

QVBoxLayout* fillingLayout(QWidget* page)
{
    // Passing the page to the constructor installs the layout on it, so a page can call this only
    // once.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

QTreeWidget* makeReportList(QWidget* parent, const QStringList& captions,
                            const std::vector<int>& widths)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(captions);
    // There may be fewer widths than captions. The locks list gives 300 and 80 for three columns,
    // and the last one takes the remaining width, as is the default for a tree view.
    for (std::size_t i = 0; i < widths.size(); ++i)
        list->setColumnWidth(static_cast<int>(i), widths[i]);
    return list;
}

TJobsPage::TJobsPage(QWidget* parent) : QWidget(parent)
{
    lvJobs = makeReportList(this, {"Process", "Database", "Routine", "Device", "Last Global"},
                            {70, 80, 100, 100, 100});
    lvJobs->setObjectName("lvJobs");
    fillingLayout(this)->addWidget(lvJobs);

    pmJobs = new QMenu(this);
    pmJobs->setObjectName("pmJobs");
    miJobsRefresh = pmJobs->addAction("Refresh");
    miJobsRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    miJobsRefresh->setShortcutContext(Qt::WidgetShortcut);
    miJobsKill = pmJobs->addAction("Kill Job...");
    miJobsDebug = pmJobs->addAction("Debug Job...");
    lvJobs->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the signal's position is relative to the viewport, not to the widget
    // with its header. Mapping through lvJobs itself would open the menu too high by the height of
    // the header.
    connect(lvJobs, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmJobs->popup(lvJobs->viewport()->mapToGlobal(at)); });
}

TLocksPage::TLocksPage(QWidget* parent) : QWidget(parent)
{
    lvLocks = makeReportList(this, {"Name", "Job", "Count"}, {300, 80});
    lvLocks->setObjectName("lvLocks");
    fillingLayout(this)->addWidget(lvLocks);
}

TLogPage::TLogPage(QWidget* parent) : QWidget(parent)
{
    memoLog = new QPlainTextEdit(this);
    memoLog->setObjectName("memoLog");
    memoLog->setReadOnly(true);
    memoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fillingLayout(this)->addWidget(memoLog);
}

TPerfMonPage::TPerfMonPage(QWidget* parent) : QWidget(parent)
{
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    lwPerfMon = makeReportList(splitter, {"Counter", "Current", "Middle"}, {140, 90, 90});
    lwPerfMon->setObjectName("lwPerfMon");
    // Replaces the single selection set by makeReportList(), so that several counters can be
    // charted together.
    lwPerfMon->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lwPerfMon->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lwPerfMon->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);

    m_chart = new QChart();
    m_chart->setTitle("Rates per second");
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    // The axes stay; each refresh replaces only the lines.
    m_timeAxis = new QValueAxis;
    m_timeAxis->setLabelFormat("%d");
    m_timeAxis->setTitleText("seconds");
    m_timeAxis->setTickCount(4); // -300, -200, -100, 0: labels that fit a narrow chart
    m_rateAxis = new QValueAxis;
    m_rateAxis->setLabelFormat("%.0f");
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_rateAxis, Qt::AlignLeft);
    // The view takes ownership of the chart, which in turn owns the axes added to it. None of them
    // needs deleting by hand.
    chartView = new QChartView(m_chart, splitter);
    chartView->setObjectName("chartPerfMon");
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumWidth(240);
    splitter->addWidget(lwPerfMon);
    splitter->addWidget(chartView);
    // Index 1 is the chart, so it gets the extra width when the window grows.
    splitter->setStretchFactor(1, 1);
    // The list keeps room for its three columns; the chart takes what is left.
    splitter->setSizes({340, 460});
    fillingLayout(this)->addWidget(splitter);
}

std::vector<int> TPerfMonPage::chartedRows() const
{
    // Walking the rows gives list order, whatever the order in which the user clicked them.
    std::vector<int> rows;
    for (int i = 0; i < lwPerfMon->topLevelItemCount(); ++i)
        if (lwPerfMon->topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void TPerfMonPage::showRates(
    const std::vector<std::pair<QString, std::vector<CounterRates::Point>>>& lines,
    double windowSeconds)
{
    m_chart->removeAllSeries(); // deletes them
    m_timeAxis->setRange(-windowSeconds, 0);
    // Starting at 1 keeps the rate axis from collapsing to a range of zero when there are no
    // points or all the rates are 0.
    double top = 1;
    for (const auto& [caption, points] : lines) {
        auto* series = new QLineSeries;
        series->setName(caption);
        for (const CounterRates::Point& p : points) {
            series->append(p.secondsAgo, p.perSecond);
            top = std::max(top, p.perSecond);
        }
        // The series must belong to the chart before an axis can be attached to it. A counter
        // without points still gets an empty series, and so keeps its name in the legend.
        m_chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_rateAxis);
    }
    // Leaves a tenth of headroom above the highest point: a peak of 50 gives 0 to 55, which
    // applyNiceNumbers() then adjusts to round labels.
    m_rateAxis->setRange(0, top * 1.1);
    m_rateAxis->applyNiceNumbers();
}

} // namespace oskra::controlcenter
