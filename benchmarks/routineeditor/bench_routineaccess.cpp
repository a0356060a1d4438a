// A routine of 20 000 lines through the Routine Editor against a local oskrad started in a
// temporary installation: opening it in an editor window (one existence check, one read
// whose text streams back as terminal output, one stamp read), scrolling it to the end,
// and saving it (one Write per line plus four requests). Beside them: a local `cat` of the
// same text, and one request's round trip, so the request count times that round trip is
// the bound the open and the save are measured against. Never gates anything.
#include "tests/support/OskradProcess.h"

#include "routineeditor/ChildForm.h"
#include "routineeditor/MainForm.h"
#include "routineeditor/RoutineEditorStartup.h"
#include "routineeditor/RoutineQueries.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

using namespace oskra::routineeditor;

namespace {

constexpr int LineCount = 20000;

class CountingAccess : public RoutineAccess
{
public:
    explicit CountingAccess(RoutineAccess& inner) : m_inner(inner) {}
    std::string Read(const std::string& e) override { return ++count, m_inner.Read(e); }
    std::string Write(const std::string& r, const std::string& v) override
    {
        return ++count, m_inner.Write(r, v);
    }
    std::string Kill(const std::string& r) override { return ++count, m_inner.Kill(r); }
    std::string Execute(const std::string& c) override { return ++count, m_inner.Execute(c); }
    std::string ExecuteList(const std::string& c, const TextSink& s) override
    {
        return ++count, m_inner.ExecuteList(c, s);
    }
    std::string ExecuteTerminal(const std::string& c, const TextSink& s) override
    {
        return ++count, m_inner.ExecuteTerminal(c, s);
    }
    oskra::connection::TConnectType ConnectType() const override { return m_inner.ConnectType(); }
    long count = 0;

private:
    RoutineAccess& m_inner;
};

std::vector<std::string> bigRoutine()
{
    std::vector<std::string> lines{"BIG ; a routine of many lines"};
    for (int i = 1; i < LineCount; ++i) {
        if (i % 50 == 0)
            lines.push_back("L" + std::to_string(i) + "(a,b) ; label " + std::to_string(i));
        else
            lines.push_back(" s x=$p(\"a,b,c\",\",\"," + std::to_string(i % 3 + 1) +
                            ") i x=\"b\" w \"line " + std::to_string(i) + "\",!");
    }
    return lines;
}

struct Fixture
{
    oskra::testing::OskradProcess server;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<OskConnectRoutineAccess> access;
    std::unique_ptr<CountingAccess> counter;
    std::vector<std::string> lines = bigRoutine();
    bool ready = false;

    Fixture()
    {
        if (!server.start()) {
            std::fprintf(stderr, "oskrad did not start: %s\n", server.errorText().c_str());
            return;
        }
        form = std::make_unique<TMainForm>();
        if (!StartRoutineEditor(*form, {"-host", "127.0.0.1", "-port",
                                        QString::number(server.port()), "-database", "SAMPLES"}))
            return;
        form->ConnectTimer->stop();
        access = std::make_unique<OskConnectRoutineAccess>(form->Connection());
        counter = std::make_unique<CountingAccess>(*access);
        form->SetAccess(counter.get());
        RoutineQueries(*access).store("SAMPLES", "BIG", "INT", lines);
        ready = true;
    }
    ~Fixture()
    {
        if (form) {
            for (TChildForm* window : form->ChildForms())
                window->SetModified(false);
            form->SetAccess(nullptr);
        }
    }
};

// Made on first use; dropped by main() while the application still exists.
std::unique_ptr<Fixture> sharedFixture;

Fixture& fixture()
{
    if (!sharedFixture)
        sharedFixture = std::make_unique<Fixture>();
    return *sharedFixture;
}

void BM_OpenRoutine(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("no server");
        return;
    }
    long requests = 0;
    for (auto _ : state) {
        f.counter->count = 0;
        TChildForm* window = f.form->OpenRoutine("BIG", "INT", "");
        requests = f.counter->count;
        state.PauseTiming();
        if (!window || static_cast<int>(window->Lines().size()) != LineCount)
            state.SkipWithError("the routine did not open whole");
        window->SetModified(false);
        window->SubWindow()->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["requests"] = static_cast<double>(requests);
}

void BM_OpenAndScrollToEnd(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        TChildForm* window = f.form->OpenRoutine("BIG", "INT", "");
        // Scrolling styles every line the editor shows on the way.
        QsciScintilla& editor = *window->SynEdit;
        for (int line = 0; line < editor.lines(); line += 40) {
            editor.setFirstVisibleLine(line);
            editor.recolor(
                editor.positionFromLineIndex(line, 0),
                editor.positionFromLineIndex(std::min(line + 40, editor.lines() - 1), 0));
        }
        state.PauseTiming();
        window->SetModified(false);
        window->SubWindow()->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_SaveRoutine(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("no server");
        return;
    }
    long requests = 0;
    std::string stamp;
    for (auto _ : state) {
        f.counter->count = 0;
        if (!f.form->StoreRoutine("BIG", "INT", "SAMPLES", stamp, f.lines))
            state.SkipWithError("the save failed");
        requests = f.counter->count;
    }
    state.counters["requests"] = static_cast<double>(requests);
}

// One request and its reply: the unit of the request-count bound.
void BM_RoundTrip(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(f.access->Read("1"));
}

// The same text read from a local file by cat, as the floor of "reading 20 000 lines".
void BM_CatSameText(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("BIG.txt").toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::string& line : fixture().lines)
            out << line << "\r\n";
    }
    const std::string command = "cat '" + path + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cat failed");
    }
}

BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatSameText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRoutine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenAndScrollToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveRoutine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedFixture.reset();
    return 0;
}
