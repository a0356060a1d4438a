// bench_objectlists: a database of 20 000 globals, 20 000 routines and 20 000 compiled
// routines in a real local oskrad, listed the way the Control Center's pages list them
// (one streamed request each), beside what bounds them: one request's round trip, and the
// walk of one $ORDER request per name. Counters: items listed and requests sent per
// listing, and the server's CPU time per listing (server_ms: oskrad's user and system
// time, which the load of the machine does not inflate as it does the wall time). The
// last cases fill a page's list with 20 000 rows offscreen: the model the
// pages use, beside one widget item per row for comparison. Nothing here gates.
#include "controlcenter/NodeHost.h"
#include "controlcenter/NodeImages.h"
#include "controlcenter/ObjectListModel.h"
#include "controlcenter/ObjectListNodes.h"
#include "controlcenter/ObjectListView.h"
#include "controlcenter/objectlists/ObjectListServer.h"
#include "routineeditor/RoutineAccess.h"
#include "tests/support/OskradProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace oskra::controlcenter;
using oskra::routineeditor::OskConnectRoutineAccess;
using oskra::routineeditor::TextSink;

namespace {

constexpr int Items = 20000;

// Counts the requests that reach the connection.
class CountingAccess : public OskConnectRoutineAccess
{
public:
    using OskConnectRoutineAccess::OskConnectRoutineAccess;
    std::string Read(const std::string& e) override
    {
        ++requests;
        return OskConnectRoutineAccess::Read(e);
    }
    std::string Execute(const std::string& c) override
    {
        ++requests;
        return OskConnectRoutineAccess::Execute(c);
    }
    std::string ExecuteList(const std::string& c, const TextSink& onItem) override
    {
        ++requests;
        return OskConnectRoutineAccess::ExecuteList(c, onItem);
    }
    long requests = 0;
};

struct Setup
{
    Setup()
    {
        if (!server.start()) {
            std::fprintf(stderr, "bench_objectlists: %s\n", server.errorText().c_str());
            return;
        }
        connection.SetHost("127.0.0.1");
        connection.SetServerPort(server.port());
        connection.NameSpace = "USER";
        connection.SetActive(true);
        connection.Execute("zn \"USER\"");
        // Names BOL1 .. BOL20000 of each kind; a routine has its stamp and one line, an
        // object a 26-byte header with its compile day and second.
        // Day 66000 and second 3723 as the header's little-endian 4-byte integers.
        const std::string reply = connection.Execute(
            "f i=1:1:" + std::to_string(Items) +
            " s n=\"BOL\"_i,@(\"^\"_n)=i,^ROUTINE(n,0)=\"66000,3723\",^ROUTINE(n,1)=n_\" ; r\","
            "^ROUTINE(n)=\"1,9\",^rOBJ(n)=\"OSKO\"_$c(1,0,0,0,208,1,1,0,139,14,0,0)_$j(\"\",10)");
        if (!reply.empty())
            std::fprintf(stderr, "bench_objectlists: setup: %s\n", reply.c_str());
    }

    oskra::testing::OskradProcess server;
    oskra::connection::TOskConnect connection;
};

Setup& setup()
{
    static Setup s;
    return s;
}

// The CPU seconds the server process has used so far (all its threads).
double serverSeconds()
{
    std::ifstream stat("/proc/" + std::to_string(setup().server.pid()) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The fields after the command's closing parenthesis: state is the first, utime
    // and stime the 12th and 13th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 0; i < 13 && fields >> field; ++i)
        if (i >= 11)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Puts the server's CPU milliseconds per iteration since `start` into the counters.
void countServerTime(benchmark::State& state, double start)
{
    if (state.iterations() > 0)
        state.counters["server_ms"] =
            (serverSeconds() - start) * 1000.0 / static_cast<double>(state.iterations());
}

template <typename List> void listing(benchmark::State& state, List list)
{
    Setup& s = setup();
    if (!s.connection.GetActive()) {
        state.SkipWithError("no oskrad");
        return;
    }
    CountingAccess access(s.connection);
    ObjectListServer server(access, "USER");
    std::size_t items = 0;
    const double start = serverSeconds();
    for (auto _ : state) {
        access.requests = 0;
        items = list(server).size();
        benchmark::DoNotOptimize(items);
    }
    countServerTime(state, start);
    state.counters["items"] = static_cast<double>(items);
    state.counters["requests"] = static_cast<double>(access.requests);
}

void BM_ListGlobals(benchmark::State& state)
{
    listing(state, [](ObjectListServer& server) { return server.globals("", true); });
}

void BM_ListRoutinesInt(benchmark::State& state)
{
    listing(state,
            [](ObjectListServer& server) { return server.routines(RoutineTypeChoice::Int, ""); });
}

void BM_ListRoutinesAllTypes(benchmark::State& state)
{
    listing(state,
            [](ObjectListServer& server) { return server.routines(RoutineTypeChoice::All, ""); });
}

void BM_ListBytecode(benchmark::State& state)
{
    listing(state, [](ObjectListServer& server) { return server.bytecode(""); });
}

// The floor of any listing: one request and its reply.
void BM_OneRoundTrip(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.connection.GetActive()) {
        state.SkipWithError("no oskrad");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(s.connection.Read("1"));
}

// The global list read one $ORDER request per name, for comparison.
void BM_GlobalsOneRequestPerName(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.connection.GetActive()) {
        state.SkipWithError("no oskrad");
        return;
    }
    long requests = 0;
    const double start = serverSeconds();
    for (auto _ : state) {
        requests = 0;
        for (std::string name = s.connection.Read("$o(^$G(\"\"))"); !name.empty();
             name = s.connection.Read("$o(^$G(\"" + name + "\"))"))
            ++requests;
        ++requests;
    }
    countServerTime(state, start);
    state.counters["requests"] = static_cast<double>(requests);
}

// The routine page filled from the server: listing plus 20 000 rows into the view.
class BenchHost : public TNodeHost
{
public:
    explicit BenchHost(oskra::connection::TOskConnect& c) : connection(c) {}
    oskra::connection::TOskConnect& Connection() override { return connection; }
    QWidget* DialogParent() override { return &window; }
    void ShowPage(QWidget*) override {}
    QTimer& PerfMonTimer() override { return timer; }
    oskra::connection::TOskConnect& connection;
    QWidget window;
    QTimer timer;
};

void BM_RoutinePageRefresh(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.connection.GetActive()) {
        state.SkipWithError("no oskrad");
        return;
    }
    BenchHost host(s.connection);
    QWidget page;
    ObjectListView list(nullptr, "lvRoutines", {{"Routine Name", 200}, {"Date Change", 150}}, true);
    QComboBox mask, types;
    types.addItems({"INT", "MAC", "INC", "MAC & INC", "ALL Types"});
    TRoutines node(host, ObjectListPage{&page, &list, &mask, &types, nullptr}, "USER");
    list.resize(600, 400);
    list.show();
    const double start = serverSeconds();
    for (auto _ : state) {
        node.Refresh();
        QApplication::processEvents();
    }
    countServerTime(state, start);
    state.counters["items"] = list.model().rowCount();
}

// The rows of a 20 000-routine listing, without the server.
std::vector<ObjectRow> manyRows()
{
    std::vector<ObjectRow> rows;
    for (int i = 1; i <= Items; ++i)
        rows.push_back({"BOL" + std::to_string(i) + ".INT", "2026-12-16   10:00:00", "INT"});
    return rows;
}

// Filling the page's list: the rows handed to the model, the view laid out and painted.
void BM_FillListModel(benchmark::State& state, ListViewStyle style)
{
    const std::vector<ObjectRow> rows = manyRows();
    ObjectListView list(nullptr, "lvRoutines", {{"Routine Name", 200}, {"Date Change", 150}}, true);
    list.setViewStyle(style);
    list.resize(600, 400);
    list.show();
    for (auto _ : state) {
        std::vector<ObjectRow> copy = rows;
        std::vector<int> images(copy.size(), NodeImage::Routine);
        list.model().setRows(std::move(copy), std::move(images));
        list.repaint();
        QApplication::processEvents();
    }
    state.counters["items"] = list.model().rowCount();
}

// The same rows as one widget item each, the way the lists were filled before the model.
void BM_FillListWidgetItems(benchmark::State& state)
{
    const std::vector<ObjectRow> rows = manyRows();
    const QIcon icon = NodeImageIcon(NodeImage::Routine);
    QTreeWidget list;
    list.setColumnCount(2);
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.resize(600, 400);
    list.show();
    for (auto _ : state) {
        list.clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(rows.size()));
        for (const ObjectRow& row : rows) {
            auto* item = new QTreeWidgetItem(
                QStringList{QString::fromStdString(row.caption), QString::fromStdString(row.date)});
            item->setIcon(0, icon);
            items << item;
        }
        list.addTopLevelItems(items);
        list.repaint();
        QApplication::processEvents();
    }
    state.counters["items"] = list.topLevelItemCount();
}

} // namespace

BENCHMARK(BM_OneRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListGlobals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalsOneRequestPerName)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListRoutinesInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListRoutinesAllTypes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListBytecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoutinePageRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FillListModel, report, ListViewStyle::Report)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FillListModel, list, ListViewStyle::List)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillListWidgetItems)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
