// Shows the Control Center's Jobs and Performance pages against an oskrad of its own
// while a second session holds a lock and writes globals, and saves a picture of each
// (jobs.png, perfmon.png) into the folder named on the command line. The Jobs page stays
// up for 5 seconds, the Performance page for 25 (refreshed every second), so that they
// can also be looked at on the X server. Run it under xvfb-run; a tool, not a test.
#include "tests/support/OskradProcess.h"

#include "connection/Oskconnect.h"
#include "controlcenter/NodeHost.h"
#include "controlcenter/monitor/JobsNode.h"
#include "controlcenter/monitor/MonitorPages.h"
#include "controlcenter/monitor/PerfMonNode.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

using namespace oskra::controlcenter;
using oskra::connection::TOskConnect;

namespace {

class Host : public TNodeHost
{
public:
    explicit Host(QTabWidget& tabs) : m_tabs(tabs) { timer.setInterval(1000); }
    TOskConnect& Connection() override { return connection; }
    QWidget* DialogParent() override { return &m_tabs; }
    void ShowPage(QWidget* page) override { m_tabs.setCurrentWidget(page); }
    QTimer& PerfMonTimer() override { return timer; }

    TOskConnect connection;
    QTimer timer;

private:
    QTabWidget& m_tabs;
};

bool open(TOskConnect& c, int port, const std::string& nspace)
{
    c.SetHost("127.0.0.1");
    c.SetServerPort(port);
    c.NameSpace = nspace;
    c.SetActive(true);
    return c.GetActive() && c.Execute("zn \"" + nspace + "\"").empty();
}

bool save(QWidget& window, const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: controlcenter_monitor_screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    oskra::testing::OskradProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", server.errorText().c_str());
        return 1;
    }
    QTabWidget window;
    window.setWindowTitle("Oskra Control Center @ 127.0.0.1");
    window.resize(1000, 560);
    TJobsPage jobsPage;
    TPerfMonPage perfPage;
    window.addTab(&jobsPage, "Jobs");
    window.addTab(&perfPage, "PerfMon");
    Host host(window);
    TOskConnect worker;
    if (!open(host.connection, server.port(), "USER") || !open(worker, server.port(), "SAMPLES"))
        return 1;
    worker.Execute("l +^Orders(1) s ^Orders(1)=$h");

    window.show();
    TJobs jobs(host, jobsPage);
    jobs.Activate();
    if (jobsPage.lvJobs->topLevelItemCount() > 1)
        jobsPage.lvJobs->topLevelItem(1)->setSelected(true);
    std::printf("showing jobs\n");
    std::fflush(stdout);
    QTest::qWait(5000);
    bool ok = save(window, folder, "jobs.png");

    TPerfMon perf(host, perfPage);
    perf.Activate();
    // A load that changes with time, so the chart has a shape.
    int tick = 0;
    QTimer load;
    QObject::connect(&load, &QTimer::timeout, [&] {
        ++tick;
        const int n = 50 + (tick % 20) * 40;
        worker.Execute("f i=1:1:" + std::to_string(n) + " s ^Load(i)=$g(^Load(i))+1");
    });
    load.start(100);
    QTest::qWait(20000);
    std::printf("showing perfmon\n");
    std::fflush(stdout);
    QTest::qWait(5000);
    load.stop();
    ok = save(window, folder, "perfmon.png") && ok;
    return ok ? 0 : 1;
}
