// TJobs: the "Jobs" node. Lists the server's jobs from ^$J (process, database, routine,
// device, last global), kills the selected job, and hands it to the Routine Editor's
// debugger ("Debug Job...": oskrare started beside this program with the connection's
// server and the job's database and process id).
#pragma once

#include "controlcenter/BaseNode.h"
#include "controlcenter/monitor/MonitorRows.h"

#include <QMetaObject>

#include <vector>

namespace oskra::controlcenter {

class TNodeHost;
class TJobsPage;

class TJobs : public TBaseNode
{
public:
    TJobs(TNodeHost& host, TJobsPage& page);
    ~TJobs() override;

    void ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader) override;
    bool CanExportCSV() const override { return true; }
    void Activate() override;
    int GetImageIndex() const override;
    void Refresh() override;
    // Kills the selected job after asking; nothing without a selection.
    void Delete() override;

    // The pop-up's commands.
    void KillJob();
    void DebugJob();

private:
    // The rows as the list shows them.
    std::vector<JobRow> shownRows() const;
    bool selectedRow(JobRow& row) const;

    TNodeHost& m_host;
    TJobsPage& m_page;
    std::vector<QMetaObject::Connection> m_bindings;
};

} // namespace oskra::controlcenter
