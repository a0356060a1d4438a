// TOskConnect in cntLunsk mode against the real engine library liblunsk.so: one table of
// data commands run over TCP against oskrad and in-process, with the same results and
// the same output; the routine-name listing of both kinds; the library refusing an
// installation a running oskrad holds (and oskrad refusing one the library holds); one
// engine per process; the namespace override.
#include "connection/Oskconnect.h"
#include "tests/support/OskradProcess.h"
#include "tests/support/OskradSuite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace oskra::connection;
using oskra::testing::OskradProcess;
using namespace std::string_literals;

namespace {

// A temporary installation directory of the in-process engine, removed afterwards.
struct TempInstallation
{
    std::filesystem::path dir;
    TempInstallation()
    {
        char pattern[] = "/tmp/oskra-lunsk-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    ~TempInstallation()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void activateInProcess(TOskConnect& connect, const std::filesystem::path& dir)
{
    connect.ConnectType = cntLunsk;
    connect.LunskOverrides.FirstText = dir.string();
    connect.SetLunskEngineLoader(lunskLibraryLoader(OSKRA_LUNSK_LIBRARY));
    connect.SetActive(true);
}

void activateTcp(TOskConnect& connect, const OskradProcess& server)
{
    connect.SetServerAddress("127.0.0.1");
    connect.SetServerPort(server.port());
    connect.SetActive(true);
}

enum class Command
{
    Read,
    Write,
    Execute,
    Kill,
    ExecuteTerminal
};

struct Step
{
    Command command;
    std::string text;   // expression, reference or command line
    std::string value;  // Write's value
    std::string result; // what the command returns; "<ERROR>..." is a prefix
    std::string output; // what reaches OnTerminalOutput meanwhile
};

// Run in order on one connection: later steps read what earlier ones left.
const Step Steps[] = {
    {Command::Write, "^LT(1)", "one", "", ""},
    {Command::Read, "$g(^LT(1))", "", "one", ""},
    {Command::Write, "^LT(\"a b\",2)", "say \"hi\"\r\n", "", ""},
    {Command::Read, "^LT(\"a b\",2)", "", "say \"hi\"\r\n", ""},
    {Command::Write, "x", "local", "", ""},
    {Command::Read, "x_\"!\"", "", "local!", ""},
    {Command::Execute, "s ^LT(3)=zz", "", "<ERROR><UNDEFINED>", ""},
    {Command::Execute, "s ^LT(3)=$l(^LT(1))", "", "", ""},
    {Command::Read, "^LT(3)*2", "", "6", ""},
    {Command::Kill, "^LT(1)", "", "", ""},
    {Command::Read, "$d(^LT(1))_$d(^LT)", "", "010", ""},
    {Command::Read, "^LT(1)", "", "<ERROR><UNDEFINED>", ""},
    {Command::Read, "1/0", "", "<ERROR><DIVIDE>", ""},
    {Command::Read, "$$nolabel^NOROUTINE", "", "<ERROR>", ""},
    {Command::Write, "^(", "v", "<ERROR>", ""},
    {Command::Kill, "^LT", "", "", ""},
    {Command::Read, "$o(^LT(\"\"))", "", "", ""},
    {Command::Read, "$l($j(\"\",30000))", "", "30000", ""},
    {Command::ExecuteTerminal, "w \"a\",!,\"b\",?5,\"c\"", "", "", "a\r\nb    c"},
    {Command::Execute, "s ^LT(\"k\")=1", "", "", ""},
    {Command::Read, "$o(^LT(\"\"))", "", "k", ""},
    {Command::Read, "$znspace", "", "USER", ""},
};

const char* commandName(Command command)
{
    switch (command) {
    case Command::Read:
        return "Read";
    case Command::Write:
        return "Write";
    case Command::Execute:
        return "Execute";
    case Command::Kill:
        return "Kill";
    case Command::ExecuteTerminal:
        return "ExecuteTerminal";
    }
    return "?";
}

struct Outcome
{
    std::string result;
    std::string output;
};

Outcome run(TOskConnect& connect, const Step& step)
{
    Outcome out;
    connect.OnTerminalOutput = [&out](TOskConnect*, const std::string& text) {
        out.output += text;
    };
    switch (step.command) {
    case Command::Read:
        out.result = connect.Read(step.text);
        break;
    case Command::Write:
        out.result = connect.Write(step.text, step.value);
        break;
    case Command::Execute:
        out.result = connect.Execute(step.text);
        break;
    case Command::Kill:
        out.result = connect.Kill(step.text);
        break;
    case Command::ExecuteTerminal:
        out.result = connect.ExecuteTerminal(step.text);
        break;
    }
    connect.OnTerminalOutput = nullptr;
    return out;
}

void expectStep(const Step& step, const Outcome& got, const char* how, std::size_t index)
{
    SCOPED_TRACE(std::string(how) + " step " + std::to_string(index) + ": " +
                 commandName(step.command) + " " + step.text);
    if (step.result.starts_with("<ERROR>"))
        EXPECT_TRUE(got.result.starts_with(step.result)) << got.result;
    else
        EXPECT_EQ(got.result, step.result);
    EXPECT_EQ(got.output, step.output);
}

// The names a list request sends, each through OnGroupRead.
std::vector<std::string> listNames(TOskConnect& connect, const std::string& request)
{
    std::vector<std::string> names;
    connect.OnGroupRead = [&names](TOskConnect*, const std::string& name, bool&) {
        names.push_back(name);
    };
    connect.Execute(request);
    connect.OnGroupRead = nullptr;
    return names;
}

} // namespace

class LunskEngine : public oskra::testing::OskradSuite
{
};

TEST_F(LunskEngine, DataCommandsGiveTheSameResultsInProcessAndOverTcp)
{
    ASSERT_TRUE(s_server && s_server->running());
    TempInstallation inst;
    TOskConnect tcp;
    activateTcp(tcp, *s_server);
    TOskConnect inProcess; // the most recent component: it gets the engine's output
    activateInProcess(inProcess, inst.dir);
    ASSERT_TRUE(tcp.GetActive());
    ASSERT_TRUE(inProcess.GetActive());

    for (std::size_t i = 0; i < std::size(Steps); ++i) {
        const Outcome overTcp = run(tcp, Steps[i]);
        const Outcome local = run(inProcess, Steps[i]);
        expectStep(Steps[i], local, "in-process", i);
        if (Steps[i].command == Command::ExecuteTerminal) {
            // Over TCP the result is the final "<OK>" frame; in process the command runs
            // through Execute, whose result is empty. The output is what counts.
            EXPECT_EQ(overTcp.result, "<OK>\0"s);
            EXPECT_EQ(overTcp.output, local.output);
            continue;
        }
        expectStep(Steps[i], overTcp, "TCP", i);
        EXPECT_EQ(local.result, overTcp.result) << "step " << i << ": " << Steps[i].text;
    }
    inProcess.SetActive(false);
    EXPECT_FALSE(inProcess.GetActive());
    // The M errors are in the installation's log, as a server's are in its own.
    std::ifstream log(inst.dir / "mgr" / "oskra.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(logged.find(": <UNDEFINED>"), std::string::npos) << logged;
}

TEST_F(LunskEngine, RoutineNamesAreListedThroughTheOutputCallbacks)
{
    ASSERT_TRUE(s_server && s_server->running());
    TempInstallation inst;
    TOskConnect tcp;
    activateTcp(tcp, *s_server);
    TOskConnect inProcess;
    activateInProcess(inProcess, inst.dir);
    const std::string routines[] = {"LTA", "LTB", "%LTC"};
    for (const std::string& name : routines) {
        const std::string line =
            "s ^ROUTINE(\"" + name + "\",0)=1,^ROUTINE(\"" + name + "\",1)=\"" + name + " q\"";
        ASSERT_EQ(tcp.Execute(line), "");
        ASSERT_EQ(inProcess.Execute(line), "");
    }
    const std::vector<std::string> overTcp =
        listNames(tcp, "s n=\"\" f  s n=$o(^ROUTINE(n)) q:n=\"\"  d wo^%srv(n)");
    const std::vector<std::string> local =
        listNames(inProcess, "s n=\"\" f  s n=$o(^ROUTINE(n)) q:n=\"\"  w n");
    EXPECT_EQ(local, overTcp);
    for (const std::string& name : routines)
        EXPECT_NE(std::find(local.begin(), local.end(), name), local.end()) << name;
}

TEST_F(LunskEngine, RefusesAnInstallationARunningServerHolds)
{
    ASSERT_TRUE(s_server && s_server->running());
    TOskConnect tcp;
    activateTcp(tcp, *s_server);
    ASSERT_EQ(tcp.Write("^HELD", "by the server"), "");
    tcp.SetActive(false);

    TOskConnect inProcess;
    try {
        activateInProcess(inProcess, s_server->dir());
        ADD_FAILURE() << "the engine opened a directory oskrad serves";
    } catch (const ELunskCreateFailed& e) {
        EXPECT_STREQ(e.what(), "Function CreateLunskVM failed");
        EXPECT_NE(e.reason().find("in use"), std::string::npos) << e.reason();
        EXPECT_NE(e.reason().find(std::to_string(s_server->pid())), std::string::npos)
            << e.reason();
    }
    EXPECT_FALSE(inProcess.GetActive());

    // Once the server is gone the engine opens the same installation, data intact; while
    // it has it, the server does not start there.
    ASSERT_EQ(s_server->stop(), 0);
    activateInProcess(inProcess, s_server->dir());
    ASSERT_TRUE(inProcess.GetActive());
    EXPECT_EQ(inProcess.Read("^HELD"), "by the server");
    EXPECT_FALSE(s_server->start());
    inProcess.SetActive(false);
    EXPECT_TRUE(s_server->start()) << s_server->errorText();
}

TEST(LunskLibrary, OneEnginePerProcess)
{
    TempInstallation first, second;
    TOskConnect a;
    activateInProcess(a, first.dir);
    ASSERT_TRUE(a.GetActive());
    TOskConnect b;
    try {
        activateInProcess(b, second.dir);
        ADD_FAILURE() << "a second engine came up";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CreateLunskVM: Lunsk virtual machine already been created");
    }
    EXPECT_FALSE(b.GetActive());
    EXPECT_EQ(a.Read("$znspace"), "USER");
    a.SetActive(false);
    // The second override text chooses the namespace the engine's job starts in.
    b.LunskOverrides.SecondText = "SAMPLES";
    activateInProcess(b, second.dir);
    ASSERT_TRUE(b.GetActive());
    EXPECT_EQ(b.Read("$znspace"), "SAMPLES");
}

TEST(LunskLibrary, TextsLongerThanACountedStringAreRefused)
{
    TempInstallation inst;
    TOskConnect connect;
    activateInProcess(connect, inst.dir);
    EXPECT_EQ(connect.Read("$l(\"" + std::string(32000, 'x') + "\")"), "32000");
    EXPECT_THROW(connect.Write("x", std::string(40000, 'y')), std::runtime_error);
    // A value too long for an engine value is an M error, not a cut text.
    EXPECT_TRUE(connect.Read("$j(\"\",40000)").starts_with("<ERROR>"));
}

TEST(LunskLibrary, MissingLibraryFileFailsToLoad)
{
    TOskConnect connect;
    connect.ConnectType = cntLunsk;
    connect.SetLunskEngineLoader(lunskLibraryLoader("/nonexistent/liblunsk.so"));
    try {
        connect.SetActive(true);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to load lunsk.dll.");
    }
    EXPECT_FALSE(connect.GetActive());
}

TEST(LunskLibrary, HaltEndsTheJobAndTheNextCommandRunsInANewOne)
{
    TempInstallation inst;
    TOskConnect connect;
    activateInProcess(connect, inst.dir);
    const std::string job = connect.Read("$j");
    EXPECT_EQ(connect.Execute("s y=1,^KEPT=2 h"), "");
    EXPECT_NE(connect.Read("$j"), job);
    EXPECT_EQ(connect.Read("$d(y)_^KEPT"), "02");
}
