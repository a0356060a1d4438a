// TPerfMon: the "Performance" node. Reads the counter names once and their values at
// every refresh, each as one streamed reply; the list shows each counter's current value
// and the mean of its last 12, the chart beside it the rates of the selected counters
// over the last minutes. While the node is selected the host's PerfMonTimer refreshes it
// once a second; the node listens to that timer from its creation to its destruction.
#pragma once

#include "controlcenter/BaseNode.h"
#include "controlcenter/monitor/CounterRates.h"
#include "controlcenter/monitor/PerfMonCounters.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace oskra::controlcenter {

class TNodeHost;
class TPerfMonPage;

class TPerfMon : public TBaseNode
{
public:
    TPerfMon(TNodeHost& host, TPerfMonPage& page);
    ~TPerfMon() override;

    void ExportCSV(std::vector<std::string>& lines, char, bool) override { lines.clear(); }
    // Shows the page, restarts the averages and the chart, refreshes, starts the timer.
    void Activate() override;
    int GetImageIndex() const override;
    void Refresh() override;

    const PerfMonCounters& counters() const { return m_counters; }

private:
    void readNames();
    void drawChart();

    TNodeHost& m_host;
    TPerfMonPage& m_page;
    PerfMonCounters m_counters;
    CounterRates m_rates;
    QElapsedTimer m_clock;
    QMetaObject::Connection m_timerBinding;
};

} // namespace oskra::controlcenter
