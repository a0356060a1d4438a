// The four monitor nodes of the tree (jobs, locks, log, performance): their pages in the
// notebook and their payloads. The one place the main window gets them; until the
// monitor pages exist, each node shows an empty page and lists nothing.
#pragma once

#include "controlcenter/BaseNode.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace oskra::controlcenter {

class TNodeHost;

struct MonitorPages
{
    QWidget* Jobs = nullptr;
    QWidget* Locks = nullptr;
    QWidget* Log = nullptr;
    QWidget* PerfMon = nullptr;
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
