// Time of the global browser's server work against a local oskrad started in a temporary
// installation: filling one page of 41 nodes (^Wide of SAMPLES, values included) and a
// wildcard search over a global of 10 000 nodes that this benchmark creates. The
// requests each operation sends are reported as a counter. Never gates anything.
#include "tests/support/OskradProcess.h"

#include "globaleditor/GlobalBrowse.h"
#include "mvalue/ValueDisplay.h"

#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace oskra::mvalue;

using namespace oskra::globaleditor;
using namespace oskra::connection;

namespace {

// Adds one to count before it forwards a call, so a benchmark can zero count, run an operation and
// read how many requests it sent. The inner access is held by reference and must outlive this
// object.
class CountingAccess : public GlobalAccess
{
public:
    explicit CountingAccess(GlobalAccess& inner) : m_inner(inner) {}
    std::string Read(const std::string& e) override { return ++count, m_inner.Read(e); }
    std::string Write(const std::string& r, const std::string& v) override
    {
        return ++count, m_inner.Write(r, v);
    }
    std::string Execute(const std::string& c) override { return ++count, m_inner.Execute(c); }
    std::string Kill(const std::string& r) override { return ++count, m_inner.Kill(r); }
    long count = 0;

private:
    GlobalAccess& m_inner;
};

// Members are destroyed in reverse order: access goes before the connection it was built on, and
// the connection before the server. When the server does not start, access stays null, and the
// benchmarks test for that before they run.
struct Session
{
    oskra::testing::OskradProcess server;
    TOskConnect connect;
    std::unique_ptr<OskConnectAccess> access;

    Session()
    {
        if (!server.start()) {
            std::fprintf(stderr, "%s\n", server.errorText().c_str());
            return;
        }
        connect.SetHost("127.0.0.1");
        connect.SetServerPort(server.port());
        connect.NameSpace = "SAMPLES";
        connect.SetActive(true);
        connect.Execute("zn \"SAMPLES\"");
        access = std::make_unique<OskConnectAccess>(connect);
        // The kill comes first, so the global holds exactly the nodes 1 to 10000; node 7, for
        // example, is "value 7".
        connect.Execute("k ^GEBench f i=1:1:10000 s ^GEBench(i)=\"value \"_i");
    }
};

// Points at the Session on main's stack while the benchmarks run, and is null before and after.
Session* session = nullptr;

void BM_PageOf41Nodes(benchmark::State& state)
{
    if (!session || !session->access)
        return state.SkipWithError("no server");
    CountingAccess counting(*session->access);
    GlobalTreeModel model;
    for (auto _ : state) {
        model.clear();
        const QModelIndex top =
            model.appendNode({}, std::make_unique<TMNode>("^Wide("), "^Wide", true);
        // Zeroed in each pass, so the counter reported after the loop is that of the last pass,
        // not a total.
        counting.count = 0;
        GEAddSubnodes(model, top, {}, counting, ValueDisplayOptions{});
    }
    state.counters["nodes"] = model.rowCount(model.index(0, 0)) - 1;
    state.counters["requests"] = static_cast<double>(counting.count);
}
BENCHMARK(BM_PageOf41Nodes)->Unit(benchmark::kMillisecond);

void BM_WildcardSearch10000Nodes(benchmark::State& state)
{
    if (!session || !session->access)
        return state.SkipWithError("no server");
    CountingAccess counting(*session->access);
    QWidget form;
    GlobalTreeModel model;
    QTreeView tree;
    tree.setModel(&model);
    for (auto _ : state) {
        counting.count = 0;
        int key = Qt::Key_Return;
        GEReferenceEditKeyDown(&form, key, Qt::NoModifier, &tree, counting, "^GEBench(1*)",
                               ValueDisplayOptions{});
    }
    state.counters["matches"] = model.rowCount();
    state.counters["requests"] = static_cast<double>(counting.count);
}
BENCHMARK(BM_WildcardSearch10000Nodes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Has to precede the QApplication, which picks its platform plugin when it is constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Declared after the application, so it is destroyed first, with Qt still alive.
    Session shared;
    session = &shared;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session = nullptr;
    return 0;
}
