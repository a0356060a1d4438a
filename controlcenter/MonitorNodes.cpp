#include "controlcenter/MonitorNodes.h"

#include "controlcenter/NodeHost.h"
#include "controlcenter/NodeImages.h"

#include <QWidget>

namespace oskra::controlcenter {

namespace {

// A monitor node whose page is not built yet: it shows its (empty) page and lists
// nothing.
class TMonitorPlaceholder : public TBaseNode
{
public:
    TMonitorPlaceholder(TNodeHost& host, QWidget& page, int image, bool canExport)
        : m_host(host), m_page(page), m_image(image), m_canExport(canExport)
    {
    }

    void ExportCSV(std::vector<std::string>& lines, char, bool) override { lines.clear(); }
    bool CanExportCSV() const override { return m_canExport; }
    void Activate() override { m_host.ShowPage(&m_page); }
    int GetImageIndex() const override { return m_image; }
    void Refresh() override {}

private:
    TNodeHost& m_host;
    QWidget& m_page;
    int m_image;
    bool m_canExport;
};

QWidget* makePage(QWidget* parent, const char* name)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    return page;
}

} // namespace

MonitorPages makeMonitorPages(QWidget* parent)
{
    return {makePage(parent, "Jobs"), makePage(parent, "Locks"), makePage(parent, "Log"),
            makePage(parent, "PerfMon")};
}

std::vector<MonitorNode> makeMonitorNodes(TNodeHost& host, const MonitorPages& pages)
{
    std::vector<MonitorNode> nodes;
    auto add = [&](const char* caption, QWidget* page, int image, bool canExport) {
        nodes.push_back(
            {caption, std::make_unique<TMonitorPlaceholder>(host, *page, image, canExport)});
    };
    add("Jobs", pages.Jobs, NodeImage::Job, true);
    add("Locks", pages.Locks, NodeImage::Lock, true);
    add("Log", pages.Log, NodeImage::Log, false);
    add("Performance", pages.PerfMon, NodeImage::Performance, false);
    return nodes;
}

} // namespace oskra::controlcenter
