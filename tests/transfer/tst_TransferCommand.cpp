// The command-line program: its arguments (a table of what is accepted and refused), and
// the program run against oskrad — an export and an import between two databases, and
// the exit status and message of a failure.
#include "TransferServerFixture.h"

#include "transfer/cli/TransferCommand.h"

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

namespace oskra::transfer::test {
namespace {

using cli::Direction;
using cli::Kind;

// Passed as the lookup for environment variables, so that settings on the machine running the
// tests cannot change what the parser returns.
std::optional<std::string> noEnvironment(const std::string&)
{
    return std::nullopt;
}

TEST(TransferCommand, ArgumentsAccepted)
{
    // After the options, the first plain argument is the file and the remaining ones are the
    // names, kept as typed with mask and extension.
    cli::ParsedTransferArguments parsed = cli::parseTransferArguments(
        {"export", "routines", "-host", "h1", "-port", "5001", "-database", "USER", "-format",
         "cache", "-header", "my header", "out.rou", "AB*", "X.MAC"},
        noEnvironment);
    // Asserted, since the next line dereferences the result.
    ASSERT_TRUE(parsed.arguments) << parsed.error;
    const cli::TransferArguments& a = *parsed.arguments;
    EXPECT_EQ(a.direction, Direction::Export);
    EXPECT_EQ(a.kind, Kind::Routines);
    EXPECT_EQ(a.connection.host, "h1");
    EXPECT_EQ(a.connection.port, 5001);
    EXPECT_EQ(a.connection.nspace, "USER");
    EXPECT_EQ(a.format, "cache");
    EXPECT_EQ(a.header, "my header");
    EXPECT_EQ(a.file, "out.rou");
    EXPECT_EQ(a.names, (std::vector<std::string>{"AB*", "X.MAC"}));

    parsed = cli::parseTransferArguments(
        {"import", "globals", "-database", "TEST", "-keep", "-nocompile", "-perwrite", "in.gsa"},
        [](const std::string& name) -> std::optional<std::string> {
            // Only the port is answered. As -port is absent from the arguments, 6000 has to come
            // from here.
            if (name == "OSKRA_PORT")
                return "6000";
            return std::nullopt;
        });
    ASSERT_TRUE(parsed.arguments) << parsed.error;
    EXPECT_EQ(parsed.arguments->connection.port, 6000);
    EXPECT_TRUE(parsed.arguments->keep);
    EXPECT_FALSE(parsed.arguments->compile);
    EXPECT_FALSE(parsed.arguments->batched);
}

TEST(TransferCommand, ArgumentsRefused)
{
    // Beside missing or unknown words, the rows cover options that do not go together: a routine
    // layout for globals, a global layout for routines, and autoload with a variable-length
    // layout.
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"import"},
        {"copy", "globals", "-database", "U", "f"},
        {"import", "tables", "-database", "U", "f"},
        {"import", "globals", "f"},
        {"import", "globals", "-database", "U"},
        {"import", "globals", "-database"},
        {"import", "globals", "-database", "U", "-format", "ansi", "f"},
        {"import", "routines", "-database", "U", "-format", "cache-stream", "f"},
        {"export", "globals", "-database", "U", "-format", "msm-varlen", "-autoload", "f", "A"},
        {"import", "globals", "-database", "U", "-port", "x", "f"},
        {"import", "globals", "-database", "U", "-bogus", "f"},
    };
    for (const std::vector<std::string>& args : refused) {
        cli::ParsedTransferArguments parsed = cli::parseTransferArguments(args, noEnvironment);
        EXPECT_FALSE(parsed.arguments) << ::testing::PrintToString(args);
        // A refusal must come with a text, which is what a user would have to go by.
        EXPECT_FALSE(parsed.error.empty());
    }
}

struct ProgramRun
{
    // Stays -1 when the program could not be started and is set to -1 when a signal ended it. An
    // exit status lies in 0 to 255, so the two cannot be confused.
    int status = -1;
    std::string output;
};

// Runs the program with its standard error joined to its output.
ProgramRun runProgram(const std::vector<std::string>& args)
{
    std::string command = OSKRA_TRANSFER_PATH;
    // Single quotes keep the shell from expanding masks such as TP? and from splitting paths at
    // spaces. An argument must not contain a single quote itself, as that would end the quoting.
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    command += " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buf[4096];
    std::size_t n;
    // The output is read to its end before pclose(), because a program writing into a full pipe
    // would otherwise be unable to finish normally.
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        run.output.append(buf, n);
    const int status = pclose(pipe);
    // pclose() returns a wait status, in which the exit code is packed, so it has to be unpacked
    // before it is compared.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class TransferProgram : public TransferOnServer
{
protected:
    std::vector<std::string> with(std::vector<std::string> args, const std::string& nspace)
    {
        // The connection options go right after the direction and the kind, so args needs at least
        // these two words. The port is that of the suite's own server.
        args.insert(args.begin() + 2,
                    {"-port", std::to_string(s_server->port()), "-database", nspace});
        return args;
    }
};

TEST_F(TransferProgram, ExportsAndImportsBetweenDatabases)
{
    // Both globals are cleared so that the count in the output is exact: two nodes of ^TPA and one
    // of ^TPB match TP?, giving 3. Another matching global left in USER would raise it.
    m_server->kill("^TPA");
    m_server->kill("^TPB");
    m_server->write("^TPA(1)", "one");
    m_server->write("^TPA(2,\"x\"\"y\")", "two");
    m_server->write("^TPB", "root only");
    const std::string path = file("p.gsa");
    ProgramRun exported =
        runProgram(with({"export", "globals", "-format", "msm-stream", path, "TP?"}, "USER"));
    EXPECT_EQ(exported.status, 0) << exported.output;
    EXPECT_EQ(exported.output, "3 nodes exported.\n");

    // Moves the test's own connection to the target database. The kills and the checks after the
    // import then act there, while the program opens a connection of its own.
    m_server->execute("zn \"SAMPLES\"");
    m_server->kill("^TPA");
    m_server->kill("^TPB");
    // Only ^TPA is taken from the file.
    ProgramRun imported =
        runProgram(with({"import", "globals", "-format", "msm-stream", path, "TPA"}, "SAMPLES"));
    EXPECT_EQ(imported.status, 0) << imported.output;
    EXPECT_EQ(imported.output, "2 nodes imported.\n");
    EXPECT_EQ(nodesOf("^TPA"), (Nodes{{"^TPA(1)", "one"}, {"^TPA(2,\"x\"\"y\")", "two"}}));
    EXPECT_EQ(m_server->read("$d(^TPB)"), "0");
}

TEST_F(TransferProgram, FailuresExitNonZeroWithAMessage)
{
    const std::string cut = file("cut.gsa");
    // The file has its two header lines, one whole node and then a reference without a value.
    std::ofstream(cut, std::ios::binary) << "h\r\ni\r\n^TPC(1)\r\n1\r\n^TPC(2)\r\n";
    ProgramRun truncated =
        runProgram(with({"import", "globals", "-format", "cache-stream", cut}, "USER"));
    EXPECT_EQ(truncated.status, 1);
    EXPECT_NE(truncated.output.find("ends in the middle of a node"), std::string::npos)
        << truncated.output;

    // A line that is neither a reference nor the end: no success for half a file.
    const std::string stray = file("stray.gsa");
    std::ofstream(stray, std::ios::binary) << "h\ni\n^TPC(1)\n1\ntwo\n^TPC(2)\n2\n\n\n";
    ProgramRun strayRun =
        runProgram(with({"import", "globals", "-format", "cache-stream", stray}, "USER"));
    EXPECT_EQ(strayRun.status, 1);
    EXPECT_NE(strayRun.output.find("line 5 of " + stray + " (two)"), std::string::npos)
        << strayRun.output;
    // The message of success must be absent as well as the error present.
    EXPECT_EQ(strayRun.output.find("nodes imported"), std::string::npos) << strayRun.output;

    // A routine that does not exist is not exported as an empty one.
    m_server->kill("^ROUTINE(\"TPNONE\")");
    ProgramRun noRoutine =
        runProgram(with({"export", "routines", file("none-out.rou"), "TPNONE"}, "USER"));
    EXPECT_EQ(noRoutine.status, 1);
    EXPECT_NE(noRoutine.output.find("0 routines exported."), std::string::npos) << noRoutine.output;
    EXPECT_NE(noRoutine.output.find("Routine TPNONE.INT does not exist."), std::string::npos)
        << noRoutine.output;

    ProgramRun missing = runProgram(with({"import", "routines", file("none.rou")}, "USER"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos) << missing.output;

    ProgramRun badName = runProgram(with({"export", "routines", file("x.rou"), "A\"B"}, "USER"));
    EXPECT_EQ(badName.status, 1);
    EXPECT_NE(badName.output.find("is not a routine name"), std::string::npos) << badName.output;

    // Built without with(), because the port has to be one where no oskrad answers. A failed
    // connection gives status 2, apart from the 1 of a failed transfer.
    ProgramRun noServer = runProgram({"import", "globals", "-port", "1", "-database", "USER", cut});
    EXPECT_EQ(noServer.status, 2);
    EXPECT_NE(noServer.output.find("oskra-transfer: "), std::string::npos) << noServer.output;
}

} // namespace
} // namespace oskra::transfer::test
