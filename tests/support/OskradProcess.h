// The one way tests and benchmarks run a real oskrad: started in a temporary installation
// directory on a free loopback port (--port 0; the port is read from the server's
// "listening on" line), stopped with SIGTERM or killed with SIGKILL, restarted on the
// same directory. It also runs the server's one-shot commands (--set-password) and edits
// a value of the installation's oskra.ini. The program is $OSKRAD when set, else the
// oskrad of this build. POSIX only and Qt-free, so server tests, widget tests and
// benchmarks all share it.
#pragma once

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace oskra::testing {

class OskradProcess
{
public:
    // dir empty: a new temporary directory, removed by the destructor.
    explicit OskradProcess(std::filesystem::path dir = {});
    ~OskradProcess();
    OskradProcess(const OskradProcess&) = delete;
    OskradProcess& operator=(const OskradProcess&) = delete;

    // The oskrad executable; "" when this build has none and $OSKRAD names none.
    static std::string binary();
    static bool available() { return !binary().empty(); }

    const std::filesystem::path& dir() const { return m_dir; }
    std::uint16_t port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    bool running() const { return m_pid > 0; }
    // Why the last start() or command failed.
    const std::string& errorText() const { return m_error; }
    // The server's log file (mgr/oskra.log) as it stands; "" when there is none yet.
    std::string logText() const;

    // Starts the server and waits (up to timeoutMs) for it to listen. false on failure.
    bool start(int timeoutMs = 30000);
    // SIGTERM (or the signal given) and wait; the exit status (-1 when not running or not
    // exited normally).
    int stop(int timeoutMs = 30000, int signal = SIGTERM);
    // SIGKILL and wait.
    void kill();
    // SIGSTOP, and wait (up to timeoutMs) until the server has stopped: a stop sent to
    // the process halts it only once the thread it woke gets to run, and meanwhile the
    // other threads go on answering requests. false when it did not stop.
    bool pause(int timeoutMs = 10000);
    // SIGCONT, and wait until the server runs again.
    bool resume(int timeoutMs = 10000);

    // Runs oskrad once with extra arguments (after --dir) and the given standard input;
    // returns its exit status.
    int runOnce(const std::vector<std::string>& extra, const std::string& input) const;

    // Stores a login with oskrad --set-password (the password on standard input), on a
    // stopped server (a running one keeps its files to itself), creating the
    // installation when needed.
    bool setPassword(const std::string& user, const std::string& password);
    // Sets key=value in a section of the installation's mgr/oskra.ini (the installation
    // must exist: after start() or setPassword()).
    bool setConfigValue(const std::string& section, const std::string& key,
                        const std::string& value);

private:
    int reap(int timeoutMs);
    // Waits for the stop (WUNTRACED) or continue (WCONTINUED) that `options` asks for.
    bool awaitState(int options, int timeoutMs);

    std::filesystem::path m_dir;
    bool m_ownsDir = false;
    pid_t m_pid = -1;
    bool m_paused = false;
    std::uint16_t m_port = 0;
    std::string m_error;
};

} // namespace oskra::testing
