// TLocks: the "Locks" node. Lists the server's lock table from ^$L (name, owning job,
// count) and kills the selected lock.
#pragma once

#include "controlcenter/BaseNode.h"
#include "controlcenter/monitor/MonitorRows.h"

#include <vector>

namespace oskra::controlcenter {

class TNodeHost;
class TLocksPage;

class TLocks : public TBaseNode
{
public:
    TLocks(TNodeHost& host, TLocksPage& page) : m_host(host), m_page(page) {}

    void ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader) override;
    bool CanExportCSV() const override { return true; }
    void Activate() override;
    int GetImageIndex() const override;
    void Refresh() override;
    // Kills the selected lock after asking; nothing without a selection.
    void Delete() override;

private:
    TNodeHost& m_host;
    TLocksPage& m_page;
};

} // namespace oskra::controlcenter
