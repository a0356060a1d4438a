// TLog: the "Log" node. Shows the server's log file, read line by line through a file
// device on the server; a file that cannot be opened within a second is reported.
#pragma once

#include "controlcenter/BaseNode.h"

namespace oskra::controlcenter {

class TNodeHost;
class TLogPage;

class TLog : public TBaseNode
{
public:
    TLog(TNodeHost& host, TLogPage& page) : m_host(host), m_page(page) {}

    void ExportCSV(std::vector<std::string>& lines, char, bool) override { lines.clear(); }
    void Activate() override;
    int GetImageIndex() const override;
    void Refresh() override;

private:
    TNodeHost& m_host;
    TLogPage& m_page;
};

} // namespace oskra::controlcenter
