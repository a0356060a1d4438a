// oskrad: the bundled Oskra server. Creates or opens the installation, opens the
// databases, equips the engine with the services, and runs the listener until SIGTERM or
// SIGINT; then it stops accepting, ends the sessions and closes the store. On SIGUSR1
// (raised by restart^%RESTART) it does the same and then starts again in place:
// configuration and databases reopened, listening on the same port. With --set-password
// it stores a login instead and exits.
#include "server/daemon/DataFileServices.h"
#include "server/daemon/DatabaseRefresher.h"
#include "server/daemon/DirectoryLock.h"
#include "server/daemon/EngineHandler.h"
#include "server/daemon/Installation.h"
#include "server/daemon/Options.h"
#include "server/daemon/SampleData.h"
#include "server/daemon/ServerLimits.h"
#include "server/daemon/ServerLog.h"
#include "server/engine/Engine.h"
#include "server/net/Listener.h"
#include "server/net/NetCounters.h"
#include "server/services/IniFile.h"
#include "server/services/PasswordHash.h"
#include "server/services/Services.h"
#include "server/storage/SqliteGlobalStore.h"
#include "version/ProgramVersion.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

using namespace oskra::server;

namespace {

const std::string Version = std::string("oskrad ") + oskra::version::Version;

// One line from standard input; echo is off while a terminal is read.
std::string readSecretLine(const char* prompt)
{
    const bool tty = ::isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << "\n";
    }
    return line;
}

// The engine's and the store's counts start from zero with every run of serve(); what the
// runs before a restart in place counted is carried here, so that no counter goes down.
// The sessions' counts are kept for the whole process and need no carrying.
PerfCounterSet& carriedCounters()
{
    static PerfCounterSet carried;
    return carried;
}

bool countedBySessions(PerfCounter counter)
{
    return counter == PerfCounter::RequestsServed || counter == PerfCounter::BytesIn ||
           counter == PerfCounter::BytesOut || counter == PerfCounter::Sessions ||
           counter == PerfCounter::EventsDropped;
}

// The performance counters kept by the sessions and the storage, read through the engine.
void wireCounters(Engine& engine, SqliteGlobalStore& store)
{
    const auto net = [](std::atomic<std::uint64_t> NetCounters::*member) {
        return [member] { return (netCounters().*member).load(std::memory_order_relaxed); };
    };
    engine.setCounterSource(PerfCounter::RequestsServed, net(&NetCounters::requests));
    engine.setCounterSource(PerfCounter::BytesIn, net(&NetCounters::bytesIn));
    engine.setCounterSource(PerfCounter::BytesOut, net(&NetCounters::bytesOut));
    engine.setCounterSource(PerfCounter::Sessions, net(&NetCounters::sessions));
    engine.setCounterSource(PerfCounter::EventsDropped, net(&NetCounters::eventsDropped));
    for (std::size_t i = 0; i < perfCounterCount; ++i) {
        const auto counter = static_cast<PerfCounter>(i);
        if (countedBySessions(counter) || counter == PerfCounter::StorageCommits)
            continue;
        engine.setCounterSource(counter, [counter] { return carriedCounters().value(counter); });
    }
    engine.setCounterSource(PerfCounter::StorageCommits, [&store] {
        return carriedCounters().value(PerfCounter::StorageCommits) + store.commitCount();
    });
}

// Called when the sessions have stopped, before the engine and the store close.
void carryCounters(Engine& engine)
{
    for (std::size_t i = 0; i < perfCounterCount; ++i) {
        const auto counter = static_cast<PerfCounter>(i);
        if (countedBySessions(counter))
            continue;
        const std::uint64_t total = engine.counterValue(counter);
        const std::uint64_t before = carriedCounters().value(counter);
        if (total > before)
            carriedCounters().add(counter, total - before);
    }
}

int setPassword(Installation& inst, SqliteGlobalStore& store, ServerLog& log,
                const std::string& user)
{
    std::string password = readSecretLine("Password: ");
    if (::isatty(STDIN_FILENO) && readSecretLine("Retype password: ") != password) {
        std::cerr << "oskrad: the passwords differ; nothing changed\n";
        return 1;
    }
    if (password.empty()) {
        std::cerr << "oskrad: an empty password is not accepted\n";
        return 1;
    }
    storeLogin(store, user, password);
    IniFile ini;
    if (!ini.load(inst.paths().configFile()))
        return 1;
    ini.writeString("Login", "GUI", LoginJudgingExpression);
    if (!ini.save(inst.paths().configFile())) {
        std::cerr << "oskrad: cannot write " << inst.paths().configFile() << "\n";
        return 1;
    }
    log.write("login password set for user " + user);
    std::cout << "oskrad: password stored for " << user << "; the tools' login is on\n";
    return 0;
}

// What one run of the server ended with: an exit code, or -1 for a restart in place on
// the port it listened on.
struct Served
{
    int exitCode = 0;
    int port = 0;
};

// Opens the installation, the log, the store and the engine, listens, and waits for a
// signal; on the way out it stops accepting, ends the sessions and closes everything.
Served serve(const DaemonOptions& options, const sigset_t& signals)
{
    Installation inst{ServerPaths(options.dir)};
    // Before anything is opened: a directory another process serves is left alone.
    DirectoryLock owner(inst.paths());
    const bool fresh = inst.create();
    ServerLog log(inst.paths().logFile());
    if (!log.isOpen()) {
        std::cerr << "oskrad: cannot open the log " << inst.paths().logFile() << "\n";
        return {1};
    }
    SqliteGlobalStore store(inst.databases(), inst.databaseOptions());
    if (fresh) {
        loadSampleData(store, "SAMPLES");
        log.write("installation created in " + inst.paths().installation().string());
    }
    if (!options.setPasswordUser.empty())
        return {setPassword(inst, store, log, options.setPasswordUser)};

    Engine engine(store);
    registerServices(engine, inst.paths());
    wireCounters(engine, store);
    registerDataFileServices(engine, inst.paths(), store);
    DatabaseRefresher refresher(inst, store, log);
    store.setRefresher([&refresher] { refresher(); });
    registerRestartRoutine(engine, [] { ::kill(::getpid(), RestartSignal); });
    engine.setErrorSink(
        [&log](int pid, const MError& error) { log.write(errorLogLine(pid, error)); });
    const ServerLimits limits = readServerLimits(inst.paths());
    engine.setFrameLimit(limits.frameCount);
    engine.setLocalsLimit(limits.localsBytes);
    EngineHandlerFactory factory(engine, inst.defaultNamespace());
    SessionTable sessions;
    ListenerOptions listenerOptions;
    listenerOptions.bindAddress = options.bind;
    listenerOptions.port = options.port;
    listenerOptions.maxSessions = limits.maxSessions;
    listenerOptions.session.idleTimeoutMs = limits.idleTimeoutMs;
    listenerOptions.session.sendTimeoutMs = limits.sendTimeoutMs;
    // Asked afresh for every new session, so a login turned on while the server runs
    // guards the sessions opened from then on.
    listenerOptions.session.loginExpression = [paths = inst.paths()] {
        return readLoginExpression(paths);
    };
    listenerOptions.session.log = [&log](const std::string& line) { log.write(line); };
    Listener listener(factory, sessions, listenerOptions);
    try {
        listener.start();
    } catch (const std::exception& e) {
        log.write(std::string("cannot listen: ") + e.what());
        std::cerr << "oskrad: cannot listen on " << options.bind << ":" << options.port << ": "
                  << e.what() << "\n";
        return {1};
    }
    const int port = listener.port();
    const std::string where = options.bind + ":" + std::to_string(port);
    log.write(Version + " started on " + where + ", directory " +
              inst.paths().serverDirectoryText());
    std::cout << "oskrad: listening on " << where << std::endl;

    int signal = 0;
    sigwait(&signals, &signal);
    const bool restart = signal == RestartSignal;
    log.write(std::string(restart ? "restarting on " : "stopping on ") +
              (signal == SIGINT    ? "SIGINT"
               : signal == SIGTERM ? "SIGTERM"
                                   : "restart request"));
    listener.stop();
    sessions.stopAll();
    carryCounters(engine);
    log.write(restart ? "stopped for the restart" : "stopped");
    if (restart)
        return {-1, port};
    return {0};
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::cerr << "oskrad: " << error << "\n\n" << usageText();
        return 2;
    }
    if (options->help) {
        std::cout << usageText();
        return 0;
    }
    if (options->version) {
        std::cout << Version << "\n";
        return 0;
    }

    // Signals are taken by sigwait below; every thread started later inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, RestartSignal);
    std::signal(RestartSignal, SIG_DFL); // an inherited "ignore" would drop the request
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A file size limit reached must fail the write (a storage error of the request)
    // rather than end the server.
    std::signal(SIGXFSZ, SIG_IGN);

    try {
        // A restart comes back on the port the first start listened on, also when that
        // one was chosen by the system (--port 0).
        for (;;) {
            const Served served = serve(*options, signals);
            if (served.exitCode >= 0)
                return served.exitCode;
            options->port = static_cast<std::uint16_t>(served.port);
        }
    } catch (const std::exception& e) {
        std::cerr << "oskrad: " << e.what() << "\n";
        return 1;
    }
}
