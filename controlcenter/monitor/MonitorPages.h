// The notebook pages of the monitor nodes: "Jobs" (lvJobs with its pop-up pmJobs),
// "Locks" (lvLocks), "Log" (memoLog) and "PerfMon" (lwPerfMon beside a chart of the
// selected counters' rates). The pages only show; the node payloads fill them and
// connect to their commands.
#pragma once

#include "controlcenter/monitor/CounterRates.h"

#include <QWidget>

#include <utility>
#include <vector>

class QAction;
class QChart;
class QChartView;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QValueAxis;

namespace oskra::controlcenter {

// A report list: one row per item, whole rows selected, no tree lines.
QTreeWidget* makeReportList(QWidget* parent, const QStringList& captions,
                            const std::vector<int>& widths);

class TJobsPage : public QWidget
{
public:
    explicit TJobsPage(QWidget* parent = nullptr);

    QTreeWidget* lvJobs = nullptr;
    QMenu* pmJobs = nullptr;
    QAction* miJobsRefresh = nullptr;
    QAction* miJobsKill = nullptr;
    QAction* miJobsDebug = nullptr;
};

class TLocksPage : public QWidget
{
public:
    explicit TLocksPage(QWidget* parent = nullptr);

    QTreeWidget* lvLocks = nullptr;
};

class TLogPage : public QWidget
{
public:
    explicit TLogPage(QWidget* parent = nullptr);

    QPlainTextEdit* memoLog = nullptr;
};

class TPerfMonPage : public QWidget
{
public:
    explicit TPerfMonPage(QWidget* parent = nullptr);

    QTreeWidget* lwPerfMon = nullptr;
    QChartView* chartView = nullptr;

    // Rows selected in lwPerfMon, in list order: the counters the chart shows.
    std::vector<int> chartedRows() const;
    // Draws one line per counter (its caption and its rate points) over the window.
    void showRates(const std::vector<std::pair<QString, std::vector<CounterRates::Point>>>& lines,
                   double windowSeconds);

private:
    QChart* m_chart = nullptr;
    QValueAxis* m_timeAxis = nullptr;
    QValueAxis* m_rateAxis = nullptr;
};

} // namespace oskra::controlcenter
