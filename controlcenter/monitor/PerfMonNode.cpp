/*
 * Keeps a list of counters and a chart of their rates in step with the server. Activate clears the
 * averages and rates, refreshes at once and then starts the host's timer, whose timeouts call
 * Refresh again. A refresh fetches the names if none are known, streams the values through
 * m_counters into the list, and hands one timed sample of all counters to m_rates before drawing.
 * List rows, counters and samples share one index, so readNames rebuilds the list and the counters
 * together.
 */
#include "controlcenter/monitor/PerfMonNode.h"

#include "controlcenter/NodeHost.h"
#include "controlcenter/NodeImages.h"
#include "controlcenter/monitor/MonitorPages.h"
#include "controlcenter/monitor/MonitorQueries.h"
#include "platform/ByteText.h"
#include "platform/MessageBox.h"

#include <QTimer>
#include <QTreeWidget>

namespace oskra::controlcenter {

TPerfMon::TPerfMon(TNodeHost& host, TPerfMonPage& page) : m_host(host), m_page(page)
{
    m_clock.start();
    m_timerBinding = QObject::connect(&m_host.PerfMonTimer(), &QTimer::timeout, [this] {
        // An error must not escape into the event loop: the timer stops and it is shown.
        try {
            Refresh();
        } catch (const std::exception& e) {
            m_host.PerfMonTimer().stop();
            platform::showException(m_host.DialogParent(), e);
        }
    });
}

TPerfMon::~TPerfMon()
{
    // The lambda captures this and has no receiver object that would end the connection. The timer
    // belongs to the host, so a later timeout would otherwise call into a destroyed node.
    QObject::disconnect(m_timerBinding);
}

int TPerfMon::GetImageIndex() const
{
    return NodeImage::Performance;
}

void TPerfMon::Activate()
{
    m_host.ShowPage(&m_page);
    m_counters.clearHistories();
    m_rates.clear();
    Refresh();
    m_host.PerfMonTimer().start();
}

void TPerfMon::readNames()
{
    m_page.lwPerfMon->clear();
    m_counters.clear();
    MonitorQueries(m_host.Connection()).counterNames([this](const std::string& name) {
        m_counters.addName(name);
        auto* item = new QTreeWidgetItem(m_page.lwPerfMon, {platform::toQString(name), "0", "0"});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    });
    // The first two counters (global reads and writes) are charted until the user
    // selects others.
    for (int i = 0; i < 2 && i < m_page.lwPerfMon->topLevelItemCount(); ++i)
        m_page.lwPerfMon->topLevelItem(i)->setSelected(true);
}

void TPerfMon::Refresh()
{
    if (!m_counters.hasNames())
        readNames();
    m_counters.beginValues();
    // Sized after readNames, so that it has one slot per counter; a counter whose value does not
    // arrive stays 0 in this sample.
    std::vector<std::int64_t> latest(m_counters.size(), 0);
    MonitorQueries(m_host.Connection()).counterValues([&](const std::string& text) {
        const std::optional<PerfMonCounters::Update> update = m_counters.acceptValue(text);
        if (!update)
            return;
        QTreeWidgetItem* item = m_page.lwPerfMon->topLevelItem(static_cast<int>(update->row));
        if (!item)
            return;
        item->setText(1, platform::toQString(update->current));
        item->setText(2, QString::number(update->middle));
        // acceptValue has just pushed the number, so back() is the current value and not the mean.
        latest[update->row] = m_counters.history(update->row).back();
    });
    m_rates.addSamples(m_clock.elapsed(), latest);
    drawChart();
}

void TPerfMon::drawChart()
{
    std::vector<std::pair<QString, std::vector<CounterRates::Point>>> lines;
    for (int row : m_page.chartedRows())
        if (static_cast<std::size_t>(row) < m_counters.size())
            lines.emplace_back(platform::toQString(m_counters.name(static_cast<std::size_t>(row))),
                               m_rates.rates(static_cast<std::size_t>(row)));
    m_page.showRates(lines, static_cast<double>(m_rates.windowMs()) / 1000.0);
}

} // namespace oskra::controlcenter
