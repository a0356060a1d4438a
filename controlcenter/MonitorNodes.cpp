/*
 * Builds the four monitor pages as children of the given widget, which therefore owns them, and
 * then the payloads, each constructed from the host and its page.
 */
#include "controlcenter/MonitorNodes.h"

#include "controlcenter/monitor/JobsNode.h"
#include "controlcenter/monitor/LocksNode.h"
#include "controlcenter/monitor/LogNode.h"
#include "controlcenter/monitor/MonitorPages.h"
#include "controlcenter/monitor/PerfMonNode.h"

namespace oskra::controlcenter {

namespace {

template <typename Page> Page* makePage(QWidget* parent, const char* name)
{
    auto* page = new Page(parent);
    page->setObjectName(name);
    return page;
}

} // namespace

MonitorPages makeMonitorPages(QWidget* parent)
{
    return {makePage<TJobsPage>(parent, "Jobs"), makePage<TLocksPage>(parent, "Locks"),
            makePage<TLogPage>(parent, "Log"), makePage<TPerfMonPage>(parent, "PerfMon")};
}

// Every page pointer must be set, since all four are dereferenced here; passing on what
// makeMonitorPages returned meets that. The order of the push_back calls is the order the caller
// gets.
std::vector<MonitorNode> makeMonitorNodes(TNodeHost& host, const MonitorPages& pages)
{
    std::vector<MonitorNode> nodes;
    nodes.push_back({"Jobs", std::make_unique<TJobs>(host, *pages.Jobs)});
    nodes.push_back({"Locks", std::make_unique<TLocks>(host, *pages.Locks)});
    nodes.push_back({"Log", std::make_unique<TLog>(host, *pages.Log)});
    // The performance node refreshes itself on the window's PerfMonTimer.
    nodes.push_back({"Performance", std::make_unique<TPerfMon>(host, *pages.PerfMon)});
    return nodes;
}

} // namespace oskra::controlcenter
