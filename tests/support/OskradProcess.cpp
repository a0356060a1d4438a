// Running oskrad for tests and benchmarks; see OskradProcess.h.
#include "tests/support/OskradProcess.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace oskra::testing {

namespace {

// Starts args with one end of the pipe as its descriptor target (the read end for
// standard input, the write end otherwise); closes that end here. -1 on failure.
pid_t spawn(std::vector<std::string> args, int ends[2], int target)
{
    // A child fed on standard input reads from ends[0]; a child whose output is wanted writes to
    // ends[1].
    const int childEnd = target == STDIN_FILENO ? ends[0] : ends[1];
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A test that dies (a sanitizer abort, a crash) takes its server with it: a left
        // server would hold the test's output open and stall the runner until its timeout.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(childEnd, target);
        ::close(ends[0]);
        ::close(ends[1]);
        // The pointers refer to the strings in args, which this function holds by value, so they
        // stay valid until execv replaces the process.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(childEnd);
    // After a failed fork the child's end is closed as well, so on -1 callers have only their own
    // end left to close.
    return pid;
}

std::string lowered(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text)
{
    // The carriage return is trimmed too, so lines with CRLF endings compare equal: "  Port = 1\r"
    // has first 2 and last 9, giving the 8 characters "Port = 1".
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

OskradProcess::OskradProcess(std::filesystem::path dir)
{
    if (dir.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "oskrad-test-XXXXXX").string();
        // mkdtemp creates the directory and replaces the X's in place, so pattern holds the real
        // name afterwards.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
        m_ownsDir = true;
    } else {
        m_dir = std::move(dir);
    }
}

OskradProcess::~OskradProcess()
{
    // Stops the server before its directory is removed, so it is not writing there during the
    // removal.
    stop();
    if (m_ownsDir) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

std::string OskradProcess::binary()
{
    // A set OSKRAD decides alone: if it names no executable the result is "", without falling back
    // to the build's own program. An empty variable counts as unset.
    if (const char* named = std::getenv("OSKRAD"); named && *named)
        return ::access(named, X_OK) == 0 ? named : "";
#ifdef OSKRA_OSKRAD_PATH
    if (::access(OSKRA_OSKRAD_PATH, X_OK) == 0)
        return OSKRA_OSKRAD_PATH;
#endif
    return {};
}

bool OskradProcess::start(int timeoutMs)
{
    if (running())
        return true;
    m_error.clear();
    if (!available()) {
        m_error = "no oskrad executable in this build ($OSKRAD names another)";
        return false;
    }
    int out[2];
    if (::pipe(out) != 0) {
        m_error = "pipe failed";
        return false;
    }
    // spawn() closes the write end here, so if the server dies the read below meets end of file
    // instead of waiting for the deadline.
    const pid_t pid =
        spawn({binary(), "--dir", m_dir.string(), "--port", "0", "--bind", "127.0.0.1"}, out,
              STDOUT_FILENO);
    if (pid < 0) {
        ::close(out[0]);
        m_error = "fork failed";
        return false;
    }
    // Set before the wait, because kill() on the failure path needs it.
    m_pid = pid;
    // "oskrad: listening on 127.0.0.1:PORT"
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string marker = "listening on ";
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // Waits in slices of 100 ms so that the deadline is checked even when the server prints
        // nothing; an interrupted poll just tries again.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
        const std::size_t at = text.find(marker);
        // Output can arrive in pieces, so the newline after the marker is awaited as well;
        // otherwise the start of "40123" could be taken for the whole port.
        const std::size_t nl = at == std::string::npos ? at : text.find('\n', at);
        if (nl != std::string::npos) {
            const std::string where = text.substr(at + marker.size(), nl - at - marker.size());
            m_port = static_cast<std::uint16_t>(std::stoi(where.substr(where.rfind(':') + 1)));
            ::close(out[0]);
            return true;
        }
    }
    ::close(out[0]);
    m_error = "oskrad did not report its port: " + text;
    // Also reaps the child and clears m_pid, so a later start() begins afresh. The collected
    // output is already in m_error.
    kill();
    return false;
}

int OskradProcess::stop(int timeoutMs, int signal)
{
    if (!running())
        return -1;
    ::kill(m_pid, signal);
    // A stopped server acts on the signal only once it runs again.
    if (m_paused)
        ::kill(m_pid, SIGCONT);
    return reap(timeoutMs);
}

void OskradProcess::kill()
{
    if (!running())
        return;
    ::kill(m_pid, SIGKILL);
    // SIGKILL ends a stopped process too, so no SIGCONT is needed here as it is in stop().
    reap(30000);
}

bool OskradProcess::pause(int timeoutMs)
{
    if (!running())
        return false;
    ::kill(m_pid, SIGSTOP);
    m_paused = true; // a stop that comes late is still a stop
    return awaitState(WUNTRACED, timeoutMs);
}

bool OskradProcess::resume(int timeoutMs)
{
    if (!running())
        return false;
    ::kill(m_pid, SIGCONT);
    const bool continued = awaitState(WCONTINUED, timeoutMs);
    // If the continue was not seen in time the server still counts as paused, and stop() will send
    // SIGCONT again.
    m_paused = !continued;
    return continued;
}

bool OskradProcess::awaitState(int options, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // waitpid reports an exit whatever the options are, and WNOHANG lets the loop keep its own
        // deadline.
        const pid_t r = ::waitpid(m_pid, &status, options | WNOHANG);
        if (r == m_pid) {
            if (WIFEXITED(status) || WIFSIGNALED(status)) { // it died meanwhile
                // This waitpid has reaped the child, so its number may be reused by the system and
                // must not be signalled or waited for again.
                m_pid = -1;
                m_port = 0;
                m_paused = false;
                return false;
            }
            if ((options & WUNTRACED) ? WIFSTOPPED(status) : WIFCONTINUED(status))
                return true;
        } else if (r < 0 || std::chrono::steady_clock::now() > deadline) {
            // On a timeout m_pid is kept: the process still exists and stop() or kill() can end
            // it.
            return false;
        }
        ::usleep(1000);
    }
}

// Runs a separate short-lived process and leaves m_pid and m_port alone. The wait has no time
// limit, so the command must end by itself once its input ends.
int OskradProcess::runOnce(const std::vector<std::string>& extra, const std::string& input) const
{
    int in[2];
    if (::pipe(in) != 0)
        return -1;
    std::vector<std::string> args = {binary(), "--dir", m_dir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const pid_t pid = spawn(args, in, STDIN_FILENO);
    if (pid < 0) {
        ::close(in[1]);
        return -1;
    }
    // A child that exits early closes its end; its exit status tells what happened.
    const auto ignored = ::write(in[1], input.data(), input.size());
    (void)ignored;
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 127 can mean that the program could not be executed: it is what spawn() exits with when
    // execv fails. Death by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OskradProcess::setPassword(const std::string& user, const std::string& password)
{
    // The newline ends the password line on standard input; as an argument the password would show
    // in the process list.
    const int status = runOnce({"--set-password", user}, password + "\n");
    if (status != 0)
        m_error = "oskrad --set-password ended with " + std::to_string(status);
    return status == 0;
}

std::string OskradProcess::logText() const
{
    // If the file cannot be opened, nothing is copied and the result is "".
    std::ifstream in(m_dir / "mgr" / "oskra.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the whole file, changes or adds one line in memory and writes everything back. Section and
// key match without regard to case, and the other lines keep their text and order.
bool OskradProcess::setConfigValue(const std::string& section, const std::string& key,
                                   const std::string& value)
{
    const std::filesystem::path path = m_dir / "mgr" / "oskra.ini";
    std::ifstream in(path);
    if (!in)
        return false;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    in.close();

    const std::string header = lowered("[" + section + "]");
    const std::string entry = key + "=" + value;
    int sectionStart = -1;
    bool replaced = false;
    for (std::size_t i = 0; i < lines.size() && !replaced; ++i) {
        const std::string line = trimmed(lines[i]);
        if (lowered(line) == header) {
            sectionStart = static_cast<int>(i);
            continue;
        }
        if (sectionStart < 0)
            continue;
        // The next section's header ends the search, so the same key in a later section is not
        // touched.
        if (!line.empty() && line.front() == '[')
            break;
        // The key is the trimmed text before the first '=': "Port = 80" matches the key "port" and
        // the whole line is replaced. A line without '=' is compared whole.
        if (lowered(trimmed(line.substr(0, line.find('=')))) == lowered(key)) {
            lines[i] = entry;
            replaced = true;
        }
    }
    if (!replaced && sectionStart < 0) {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    } else if (!replaced) {
        // A new key goes directly below its header: with the header at index 3 the entry gets
        // index 4, which keeps it inside the section.
        lines.insert(lines.begin() + sectionStart + 1, entry);
    }
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : lines)
        out << line << '\n';
    return static_cast<bool>(out);
}

// Polls every 10 ms for the child's end. Past the deadline it sends SIGKILL and waits without a
// limit, returning -1. Both ways out clear the process fields, so running() is false afterwards
// and start() may be called again.
int OskradProcess::reap(int timeoutMs)
{
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            m_port = 0;
            m_paused = false;
            return -1;
        }
        ::usleep(10000);
    }
    m_pid = -1;
    m_port = 0;
    m_paused = false;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace oskra::testing
