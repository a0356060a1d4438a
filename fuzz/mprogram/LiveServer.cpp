// LiveServer: see LiveServer.h.
#include "fuzz/mprogram/LiveServer.h"

#include "connection/Oskconnect.h"
#include "tests/support/OskradProcess.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace oskra::fuzz {

namespace fs = std::filesystem;
using connection::TOskConnect;

namespace {

constexpr std::size_t MaxOutput = 1 << 16;
// A session serves this many programs, then a fresh one is opened (opening one takes
// the server a while, so not one per program).
constexpr int ProgramsPerSession = 50;
// $TEST starts at 1 and $X, $Y at 0, as the reference's processes start with them (a fresh
// job here has $TEST 0; $X and $Y stay where the last program's output left them).
const char* const ResetLine = "tro:$tl  l  k  s $et=\"\",$zt=\"\",$ec=\"\" u $p s $x=0,$y=0 i 1";

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// Adds log_path to a sanitizer's options in the environment the server inherits.
void logSanitizerTo(const char* variable, const fs::path& base, const char* extra)
{
    std::string options;
    if (const char* old = std::getenv(variable); old && *old)
        options = std::string(old) + ":";
    options += std::string(extra) + "log_path=" + base.string();
    ::setenv(variable, options.c_str(), 1);
}

std::unique_ptr<TOskConnect> openSession(int port)
{
    auto c = std::make_unique<TOskConnect>();
    c->SetHost("127.0.0.1");
    c->SetServerPort(port);
    c->NameSpace = "USER";
    c->SetTimeOutMilliseconds(1000);
    try {
        c->SetActive(true);
    } catch (const std::exception&) {
        return nullptr;
    }
    return c->GetActive() ? std::move(c) : nullptr;
}

// Kills the process when it is not destroyed within the time given.
class HangWatch
{
public:
    HangWatch(pid_t pid, int ms)
        : m_thread([this, pid, ms] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::milliseconds(ms),
                                   [this] { return m_over; })) {
                  m_fired = true;
                  ::kill(pid, SIGKILL);
              }
          })
    {
    }
    ~HangWatch() { stop(); }
    // Ends the watch; after it, fired() no longer changes.
    void stop()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    bool fired() const { return m_fired; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

} // namespace

std::string routineStoreRequest(const std::vector<std::string>& lines)
{
    std::string request = "k ^ROUTINE(\"ZZFZ\") s ";
    std::size_t characters = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i].empty() ? " " : lines[i];
        characters += line.size();
        request += "^ROUTINE(\"ZZFZ\"," + std::to_string(i + 1) + ")=" + quoted(line) + ",";
    }
    request += "^ROUTINE(\"ZZFZ\",0)=$h,^ROUTINE(\"ZZFZ\")=\"" + std::to_string(lines.size()) +
               "," + std::to_string(characters) + "\"";
    return request;
}

std::vector<std::string> routineWithEntry(const Program& program)
{
    std::vector<std::string> lines = program.routine;
    if (lines.empty())
        lines = {"ZZFZ ;", " q"};
    lines.insert(lines.begin() +
                     std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(lines.size())),
                 {"M " + program.line(), " q"});
    return lines;
}

LiveServer::LiveServer(fs::path workDir) : m_work(std::move(workDir))
{
    fs::create_directories(m_work / "sanitizer");
    logSanitizerTo("ASAN_OPTIONS", m_work / "sanitizer" / "asan", "");
    logSanitizerTo("UBSAN_OPTIONS", m_work / "sanitizer" / "ubsan", "print_stacktrace=1:");
}

LiveServer::~LiveServer() = default;

bool LiveServer::start()
{
    if (!m_server)
        m_server = std::make_unique<oskra::testing::OskradProcess>(m_work / "server");
    if (!m_server->start()) {
        m_error = m_server->errorText();
        return false;
    }
    return true;
}

bool LiveServer::restart()
{
    m_session.reset();
    if (m_server) {
        m_server->stop(5000);
        if (m_server->running())
            m_server->kill();
    }
    return start();
}

int LiveServer::port() const
{
    return m_server ? m_server->port() : 0;
}

bool LiveServer::alive()
{
    // A server busy with a big request may be slow to answer: two tries.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto c = openSession(port());
        if (c) {
            try {
                if (c->Read("1+1") == "2")
                    return true;
            } catch (const std::exception&) {
            }
        }
    }
    return false;
}

std::string LiveServer::takeSanitizerReport()
{
    std::string report;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_work / "sanitizer", ec)) {
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        report += text.str();
        fs::remove(entry.path(), ec);
    }
    return report;
}

RunOutcome LiveServer::run(const Program& program, Entry entry)
{
    RunOutcome outcome;
    if (!m_session || m_sessionPrograms >= ProgramsPerSession) {
        m_session.reset();
        m_session = openSession(port());
        m_sessionPrograms = 0;
    }
    if (!m_session) {
        outcome.kind = alive() ? RunOutcome::Kind::NoSession : RunOutcome::Kind::ServerDied;
        return outcome;
    }
    ++m_sessionPrograms;
    TOskConnect& c = *m_session;
    // The server keeps a long console request's connection alive, so the connection
    // never finds the reply overdue: a program still running after hangMs is taken to
    // hang, and the server is killed to end the request.
    HangWatch watch(m_server->pid(), hangMs);
    c.OnTerminalOutput = [&](TOskConnect*, const std::string& bytes) {
        for (char ch : bytes)
            if (ch != '\r' && outcome.output.size() < MaxOutput)
                outcome.output += ch;
    };
    // Every READ the generator writes has a time-out: it times out with nothing typed.
    c.OnCallback = [](TOskConnect*, const std::string& wanted, std::string& answer) {
        const bool timed = wanted.size() < 3 || wanted.substr(wanted.size() - 3) != ":-1";
        answer = timed ? "0" : "E";
    };

    std::string reply;
    try {
        // What the last program left in the job: a transaction, locks, variables, traps.
        c.Execute(ResetLine);
        const bool hasRoutine = entry == Entry::RoutineLabel || !program.routine.empty();
        if (hasRoutine) {
            const std::vector<std::string> lines =
                entry == Entry::RoutineLabel ? routineWithEntry(program) : program.routine;
            c.Execute(routineStoreRequest(lines));
            outcome.routineRefused = c.Read("$v(\"rou\",\"c\",\"ZZFZ\")") != "0";
        }
        reply = c.ExecuteConsole(entry == Entry::Line ? program.line() : "d M^ZZFZ");
    } catch (const std::exception&) {
        reply.clear();
    }
    watch.stop();
    c.OnTerminalOutput = nullptr;
    c.OnCallback = nullptr;
    if (watch.fired()) {
        outcome.kind = RunOutcome::Kind::Hung;
        m_session.reset();
        restart();
        return outcome;
    }
    if (reply.rfind("<ERROR>", 0) == 0) {
        outcome.kind = RunOutcome::Kind::Error;
        outcome.error = reply.substr(7);
        while (!outcome.error.empty() && outcome.error.back() == '\0')
            outcome.error.pop_back();
        return outcome;
    }
    if (reply.rfind("<OK>", 0) == 0)
        return outcome;
    // The session is over (the connection went away, or the job ended).
    m_session.reset();
    if (reply.empty() && !alive())
        outcome.kind = RunOutcome::Kind::ServerDied;
    return outcome;
}

bool LiveServer::crashes(const Program& program, Entry entry)
{
    m_session.reset(); // a reproduction starts in a fresh job
    if (!alive())
        restart();
    const bool died = run(program, entry).kind == RunOutcome::Kind::ServerDied;
    if (died)
        restart();
    return died;
}

} // namespace oskra::fuzz
