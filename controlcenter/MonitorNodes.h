// The four monitor nodes of the tree (jobs, locks, log, performance): their pages in the
// notebook and their payloads (controlcenter/monitor/). The one place the main window
// gets them.
#pragma once

#include "controlcenter/BaseNode.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace oskra::controlcenter {

class TNodeHost;

class TJobsPage;
class TLocksPage;
class TLogPage;
class TPerfMonPage;

struct MonitorPages
{
    TJobsPage* Jobs = nullptr;
    TLocksPage* Locks = nullptr;
    TLogPage* Log = nullptr;
    TPerfMonPage* PerfMon = nullptr;
};

// Creates the pages (children of parent, named "Jobs", "Locks", "Log", "PerfMon").
MonitorPages makeMonitorPages(QWidget* parent);

struct MonitorNode
{
    QString caption;
    std::unique_ptr<TBaseNode> payload;
};

// The root nodes "Jobs", "Locks", "Log" and "Performance", in this order.
std::vector<MonitorNode> makeMonitorNodes(TNodeHost& host, const MonitorPages& pages);

} // namespace oskra::controlcenter
