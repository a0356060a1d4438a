// The console program against a real oskrad: one-shot runs (-x) with their output, exit
// status and M errors, the environment defaults, READ from piped input, the login the
// server asks for, and an interactive session driven through a pseudo-terminal (prompt,
// output, READ answered at the terminal, a READ time-out, ZN, HALT).
#include "tests/support/OskradSuite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using oskra::testing::OskradProcess;

// POSIX defines this variable but leaves its declaration to the program.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The environment of the program: this process's, without OSKRA_* (so the caller's own
// settings never leak into a test), plus extra.
std::vector<std::string> programEnvironment(const std::map<std::string, std::string>& extra)
{
    std::vector<std::string> env;
    // The list ends with a null pointer. Only the inherited entries are filtered; the extra ones
    // are added afterwards, so a test can still pass OSKRA_PORT and the like on purpose.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "OSKRA_", 6) != 0)
            env.emplace_back(*e);
    for (const auto& [name, value] : extra)
        env.push_back(name + "=" + value);
    return env;
}

// Runs in the forked child and replaces it with the console. The pointer arrays refer to the
// strings in args and env, which must therefore stay alive until execve(). That call returns only
// when it fails; _exit() then ends the child without running the test program's exit handlers or
// flushing its copied output buffers.
[[noreturn]] void execConsole(const std::vector<std::string>& args,
                              const std::vector<std::string>& env)
{
    std::vector<char*> argv{const_cast<char*>(OSKRA_CONSOLE_PATH)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execve() finds the end of both arrays by a null pointer.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(OSKRA_CONSOLE_PATH, argv.data(), envp.data());
    ::_exit(127);
}

// Checks every 10 ms whether the child has ended, since waitpid() has no time limit of its own.
// Past the deadline the child is killed and then waited for, so that no zombie remains. Both a
// time-out and a death by signal give -1, which no normal exit status can equal.
int exitStatusOf(pid_t pid, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        ::usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A status of -1 means that the program did not end by itself with an exit code.
struct ProgramRun
{
    int status = -1;
    std::string out, err;
};

// Runs the console with pipes for its standard streams.
ProgramRun runConsole(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::string& input = {})
{
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    const std::vector<std::string> environment = programEnvironment(env);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // After the dup2() calls the child needs none of the six originals. Above all it must not
        // keep in[1]: while it holds a write end of its own input, it would never see the end of
        // that input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        execConsole(args, environment);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The input goes out in one piece before any output is read, which suits the few bytes the
    // tests send. Closing the write end afterwards is what tells the console that its input is
    // over, also when there was none.
    if (!input.empty())
        (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    ProgramRun run;
    // Both outputs are drained in the same loop. Reading one to its end first could hang: a child
    // blocked on the other, full pipe would never finish.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    int open = 2;
    while (open > 0 && Clock::now() < deadline) {
        if (::poll(fds, 2, 100) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // A pipe whose writer has gone may report POLLHUP without POLLIN, and only the read()
            // below then shows its end. Finished entries get the descriptor -1, which poll()
            // ignores, and are skipped here.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Descriptors are still open here only if the 60 seconds ran out.
    for (pollfd& p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
    run.status = exitStatusOf(pid, 10000);
    return run;
}

// The console on a pseudo-terminal, as a user sees it.
class Terminal
{
public:
    // forkpty() gives the child a new terminal as its standard input, output and error, and the
    // parent the master side, through which it types and reads the screen. The child never leaves
    // execConsole(); otherwise it would go on running the tests a second time.
    Terminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& env)
    {
        std::map<std::string, std::string> withTerm = env;
        withTerm["TERM"] = "dumb";
        const std::vector<std::string> environment = programEnvironment(withTerm);
        m_pid = ::forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_pid == 0)
            execConsole(args, environment);
    }
    // A failed ASSERT leaves the test before exitStatus() is called; the program is then still
    // running and has to be killed and reaped here.
    ~Terminal()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }

    // Waits until text appears after what earlier waits consumed; true when it did.
    bool expect(const std::string& text, int timeoutMs = 20000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The search begins behind the last match, so waiting twice for "USER>" needs two
            // prompts. It runs over all the text collected so far, and thus also finds a text that
            // arrived in two reads.
            std::size_t at = m_screen.find(text, m_seen);
            if (at != std::string::npos) {
                m_seen = at + text.size();
                return true;
            }
            if (Clock::now() > deadline)
                return false;
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buffer[4096];
            ssize_t n = ::read(m_master, buffer, sizeof buffer);
            // Once the program has closed its side, reading the master fails or gives nothing, so
            // no more text can come and the wait ends early.
            if (n <= 0)
                return false;
            m_screen.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Returns void because a fatal ASSERT needs that; a failure leaves only this method, not the
    // calling test.
    void type(const std::string& keys)
    {
        ASSERT_EQ(::write(m_master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    int exitStatus()
    {
        // Reading keeps the terminal from filling up while the program ends.
        expect("\x01never", 500);
        // After this call the process id is no longer ours, so m_exited keeps the destructor from
        // signalling it.
        int status = exitStatusOf(m_pid, 20000);
        m_exited = true;
        return status;
    }
    // Waits until the program has taken the terminal out of its line mode (the line
    // editor reads key by key); keys typed before would meet the terminal's own editing.
    bool lineEditorActive(int timeoutMs = 20000)
    {
        // The master side shows the settings of the terminal shared with the program, and ICANON
        // is the flag of the line mode. The short expect() for a text that does not occur serves
        // as the pause between two looks; it keeps what it reads without marking it as consumed.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            termios mode{};
            if (::tcgetattr(m_master, &mode) == 0 && !(mode.c_lflag & ICANON))
                return true;
            expect("\x01never", 20);
        }
        return false;
    }
    const std::string& screen() const { return m_screen; }

private:
    int m_master = -1;
    pid_t m_pid = -1;
    bool m_exited = false;
    std::string m_screen;
    // Index into m_screen just behind the last match; it moves only on a match.
    std::size_t m_seen = 0;
};

class ConsoleProgram : public oskra::testing::OskradSuite
{
protected:
    // Skipping in SetUp() keeps the test body from running, so the bodies may use s_server without
    // a check.
    void SetUp() override
    {
        if (!s_server || !s_server->running())
            GTEST_SKIP() << "no oskrad";
    }
    // Puts the server's port in front of the test's own arguments; the host is left to the
    // console's default.
    static std::vector<std::string> to(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"-port", std::to_string(s_server->port())});
        return args;
    }
};

} // namespace

TEST_F(ConsoleProgram, OneShotPrintsOutputAndExitsZero)
{
    ProgramRun run = runConsole(to({"-x", "w 1+1,!"}), {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2\r\n");
    EXPECT_EQ(run.err, "");

    // The two spaces after "h" mark a command without argument. Halting ends the run early but
    // counts as success, so "b" is missing and the status is 0.
    ProgramRun halted = runConsole(to({"-x", "w \"a\" h  w \"b\""}), {});
    EXPECT_EQ(halted.status, 0) << halted.err;
    EXPECT_EQ(halted.out, "a");
}

TEST_F(ConsoleProgram, MErrorExitsNonZeroWithTheErrorText)
{
    // Output written before the error still reaches standard output, while the error text goes to
    // standard error. The status 1 differs from the 2 that a failed connection gives.
    ProgramRun run = runConsole(to({"-x", "w \"before\" w undefinedvar"}), {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "before");
    EXPECT_NE(run.err.find("<UNDEFINED>"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("undefinedvar"), std::string::npos) << run.err;
}

TEST_F(ConsoleProgram, EnvironmentGivesHostAndPortWhenOptionsAreAbsent)
{
    const std::string port = std::to_string(s_server->port());
    ProgramRun fromEnvironment = runConsole({"-nspace", "SAMPLES", "-x", "w $znspace,\"/\",$p"},
                                            {{"OSKRA_HOST", "127.0.0.1"}, {"OSKRA_PORT", port}});
    EXPECT_EQ(fromEnvironment.status, 0) << fromEnvironment.err;
    EXPECT_EQ(fromEnvironment.out, "SAMPLES/|TRM|");

    // An option wins over its variable: the variable names a port nobody listens on.
    ProgramRun optionWins = runConsole({"-port", port, "-x", "w 3"}, {{"OSKRA_PORT", "1"}});
    EXPECT_EQ(optionWins.status, 0) << optionWins.err;
    EXPECT_EQ(optionWins.out, "3");

    ProgramRun refused = runConsole({"-x", "w 3"}, {{"OSKRA_PORT", "1"}});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("Connection refused"), std::string::npos) << refused.err;
}

TEST_F(ConsoleProgram, ReadTakesPipedInputLineByLine)
{
    // Covers four line forms: one ended by "\r\n", one by "\n", an empty one, and a last one
    // without an end. "last" is still delivered; only the next read sets $zeof and leaves the loop
    // before it writes.
    ProgramRun run =
        runConsole(to({"-x", "f  r x q:$zeof  w \"<\",x,\">\""}), {}, "one\r\ntwo\n\nlast");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "<one><two><><last>");
}

TEST_F(ConsoleProgram, InteractiveSessionOnATerminal)
{
    Terminal t(to({}), {});
    ASSERT_TRUE(t.expect("USER>")) << t.screen();
    // The product is typed as "6*7", so "42" can't match the terminal's echo of the command.
    t.type("w 6*7,!\n");
    ASSERT_TRUE(t.expect("42")) << t.screen();
    ASSERT_TRUE(t.expect("USER>")) << t.screen();

    t.type("r \"Na\"_\"me? \",x w !,\"Hi \",x,!\n"); // the echo must not match
    ASSERT_TRUE(t.expect("Name? ")) << t.screen();
    t.type("Bob\n");
    ASSERT_TRUE(t.expect("Hi Bob")) << t.screen();
    ASSERT_TRUE(t.expect("USER>")) << t.screen();

    t.type("r y#3 w \"/\",y,\"/\",$t,!\n");
    t.type("abc"); // no Enter: the count ends the read
    ASSERT_TRUE(t.expect("/abc/")) << t.screen();

    // Nothing is typed for a second, so the read gives up: $t becomes 0 and y loses its earlier
    // "x", which leaves nothing between the slashes in "T=0//".
    t.type("s y=\"x\" r y:1 w \"T=\",$t,\"/\",y,\"/\",!\n");
    ASSERT_TRUE(t.expect("T=0//")) << t.screen();
    ASSERT_TRUE(t.expect("USER>")) << t.screen();

    t.type("w nosuchvar\n");
    ASSERT_TRUE(t.expect("<UNDEFINED>")) << t.screen();

    // The echo has a quote after the name, so "SAMPLES>" can only be the new prompt.
    t.type("zn \"SAMPLES\"\n");
    ASSERT_TRUE(t.expect("SAMPLES>")) << t.screen();
    t.type("w $znspace,!\n");
    ASSERT_TRUE(t.expect("\nSAMPLES\r")) << t.screen(); // the terminal turns "\n" into "\r\n"

    t.type("h\n");
    EXPECT_EQ(t.exitStatus(), 0) << t.screen();
}

TEST_F(ConsoleProgram, EndOfInputAtThePromptExits)
{
    Terminal t(to({}), {});
    ASSERT_TRUE(t.expect("USER>")) << t.screen();
    ASSERT_TRUE(t.lineEditorActive()) << t.screen();
    t.type("\x04"); // Ctrl-D
    EXPECT_EQ(t.exitStatus(), 0) << t.screen();

    // The same without a terminal: a script piped in ends at its end.
    ProgramRun piped = runConsole(to({}), {}, "w 5*5,!\n");
    EXPECT_EQ(piped.status, 0) << piped.err;
    // The prompt is printed for piped input too, but the command is not echoed, so the result
    // follows it directly.
    EXPECT_NE(piped.out.find("USER>25\r\n"), std::string::npos) << piped.out;
}

// Needs a server that knows a password, so it starts its own instead of using the suite's shared
// one.
TEST(ConsoleLogin, ServerLoginIsAskedAndThePasswordNeverShown)
{
    OskradProcess server;
    if (!OskradProcess::available())
        GTEST_SKIP() << "no oskrad";
    ASSERT_TRUE(server.setPassword("ann", "s3cret-pw"));
    ASSERT_TRUE(server.start()) << server.errorText();
    const std::vector<std::string> args{
        "-port", std::to_string(server.port()), "-user", "ann", "-x", "w \"in\""};

    ProgramRun good = runConsole(args, {{"OSKRA_PASSWORD", "s3cret-pw"}});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "in");

    // A refused login gives the same status as a refused connection, 2, and nothing of the code
    // given with -x is run.
    ProgramRun bad = runConsole(args, {{"OSKRA_PASSWORD", "wrong-pw"}});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("Password is not valid."), std::string::npos) << bad.err;
    EXPECT_EQ(bad.err.find("wrong-pw"), std::string::npos);

    // Without a terminal to ask on, a missing user or password is an error, not a hang.
    ProgramRun noUser = runConsole({"-port", std::to_string(server.port()), "-x", "w 1"}, {});
    EXPECT_EQ(noUser.status, 2);
    EXPECT_NE(noUser.err.find("-user"), std::string::npos) << noUser.err;
    // The inherited OSKRA_ variables are filtered out, so the password is really absent here. The
    // message must name the variable that would supply it.
    ProgramRun noPassword = runConsole(args, {});
    EXPECT_EQ(noPassword.status, 2);
    EXPECT_NE(noPassword.err.find("OSKRA_PASSWORD"), std::string::npos) << noPassword.err;
}
