// A job started with JOB loops over a line that carries a breakpoint; the Routine Editor
// attached to it runs it on (F9) and waits until the stop shows: the execution point set
// and its editor window current. Each of 50 stops is timed from the Run command to the
// stop shown, which is the job reaching the breakpoint again (one short loop pass) plus
// the editor noticing (its 50 ms poll) and reading the stack; the median of the 50 is
// reported with the lowest and highest. Never gates anything.
#include "tests/support/OskradProcess.h"

#include "debugger/OskraDebugger.h"
#include "platform/MessageBox.h"
#include "routineeditor/ChildForm.h"
#include "routineeditor/MainForm.h"
#include "routineeditor/RoutineEditorStartup.h"
#include "routineeditor/RoutineQueries.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace oskra::routineeditor;
using oskra::debugger::dsPaused;

namespace {

constexpr int Stops = 50;

bool waitUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_BreakpointToShown(benchmark::State& state)
{
    oskra::testing::OskradProcess server;
    if (!server.start()) {
        state.SkipWithError("oskrad did not start");
        return;
    }
    // The window comes up as the program brings it up: started from its command line, shown,
    // and its connection check run, which sets up what editor windows need.
    TMainForm form;
    if (!StartRoutineEditor(form, {"-host", "127.0.0.1", "-port", QString::number(server.port()),
                                   "-database", "SAMPLES"})) {
        state.SkipWithError("no connection");
        return;
    }
    form.show();
    if (!waitUntil([&] { return !form.ConnectTimer->isActive(); }, 10000)) {
        state.SkipWithError("the connection check did not run");
        return;
    }
    OskConnectRoutineAccess own(form.Connection());
    RoutineQueries(own).store("SAMPLES", "DBGB", "INT",
                              {"DBGB ; loop of the stop benchmark", "LOOP s n=$g(n)+1",
                               " g:'$g(^DBGB(\"stop\")) LOOP", " q"});
    own.Kill("^DBGB");
    own.Execute("j LOOP^DBGB");
    const std::string job = own.Read("$zchild");
    form.OpenRoutine("DBGB", "INT", "SAMPLES");
    form.Debugger->ToggleBreakpoint("SAMPLES", "DBGB", 2);
    // Attached as "-debug <job>" attaches: through the connection check.
    form.StartDebugProcess = job;
    form.ConnectTimerTimer();
    if (form.Debugger->State != dsPaused) {
        state.SkipWithError("the server did not attach the job");
        return;
    }
    std::vector<double> milliseconds;
    for (auto _ : state) {
        milliseconds.clear();
        for (int stop = 0; stop < Stops; ++stop) {
            QElapsedTimer clock;
            clock.start();
            form.DebugAction("miRun")->trigger();
            if (!waitUntil(
                    [&] {
                        return form.Debugger->State == dsPaused && form.Debugger->ExecLine == 2;
                    },
                    10000)) {
                state.SkipWithError("the job did not stop at its breakpoint");
                break;
            }
            milliseconds.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    own.Write("^DBGB(\"stop\")", "1");
    form.DebugAction("miDetach")->trigger();
    if (milliseconds.empty())
        return;
    std::ranges::sort(milliseconds);
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["min_ms"] = milliseconds.front();
    state.counters["max_ms"] = milliseconds.back();
    for (TChildForm* window : form.ChildForms())
        window->SetModified(false);
}
BENCHMARK(BM_BreakpointToShown)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication application(argc, argv);
    // The attach's information box would wait for a user.
    oskra::platform::setMessageBoxAnswerer(
        [](const oskra::platform::MessageBoxCall&) { return QMessageBox::Ok; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
