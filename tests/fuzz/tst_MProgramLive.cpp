// Generated M against a live oskrad: a fixed-seed batch of programs, sent as request lines
// and run from a routine label, must leave the server serving; so must every program
// that once killed it (corpus/MProgram). The runner's own reading of output, errors and
// READs is checked on a few programs written out.
#include "fuzz/mprogram/LiveServer.h"
#include "fuzz/mprogram/MProgramGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace oskra::fuzz;
namespace fs = std::filesystem;

namespace {

// Programs per batch: batch(1) covers seeds 1 to 400 and batch(100001) covers 100001 to 100400, so
// the two batches share no seed.
constexpr std::uint64_t BatchSize = 400;

// Shares one server process and one temporary directory across the suite. A test can therefore
// meet a server that earlier tests have used; SetUp promises only that it is alive.
class MProgramLive : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp overwrites the XXXXXX in place, so the string must be writable, and s_dir can be
        // taken from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "mprogram-live-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        s_dir = pattern;
        // This is the path options() hands to the generator, so it must exist before any generated
        // program tries to open it.
        std::ofstream(s_dir / "device.txt") << "first line\nsecond line\n";
        s_server = new LiveServer(s_dir / "work");
        ASSERT_TRUE(s_server->start()) << s_server->errorText();
    }
    static void TearDownTestSuite()
    {
        // The server goes first because its work directory lies under s_dir. The error_code
        // overload keeps a failed removal from throwing during teardown.
        delete s_server;
        s_server = nullptr;
        std::error_code ec;
        fs::remove_all(s_dir, ec);
    }
    void SetUp() override
    {
        // The pointer is still null if suite setup stopped before creating the server; failing
        // here avoids a null dereference in the test body.
        ASSERT_NE(s_server, nullptr);
        if (!s_server->alive()) {
            ASSERT_TRUE(s_server->restart());
        }
    }

    static GeneratorOptions options()
    {
        GeneratorOptions o;
        o.deviceFile = (s_dir / "device.txt").string();
        return o;
    }

    // Runs the programs; fails with the program and the sanitizer's report at a death.
    static std::vector<RunOutcome> runAll(const std::vector<Program>& programs, Entry entry)
    {
        std::vector<RunOutcome> outcomes;
        for (const Program& p : programs) {
            outcomes.push_back(s_server->run(p, entry));
            const RunOutcome& o = outcomes.back();
            // An M error is an ordinary outcome for a random program and is passed back to the
            // caller; only a death or a hang is a failure. The report is taken before the restart,
            // and the loop then goes on with the next program.
            if (o.kind == RunOutcome::Kind::ServerDied || o.kind == RunOutcome::Kind::Hung) {
                ADD_FAILURE() << (o.kind == RunOutcome::Kind::Hung ? "hung" : "server died")
                              << " on:\n"
                              << p.text() << s_server->takeSanitizerReport();
                s_server->restart();
            }
        }
        return outcomes;
    }

    static std::vector<Program> batch(std::uint64_t first)
    {
        const MProgramGenerator generator(options());
        std::vector<Program> programs;
        // The range is half open: first is included, first + BatchSize is not.
        for (std::uint64_t seed = first; seed < first + BatchSize; ++seed)
            programs.push_back(generator.generate(seed));
        return programs;
    }

    static std::size_t count(const std::vector<RunOutcome>& outcomes, RunOutcome::Kind kind)
    {
        return static_cast<std::size_t>(
            std::count_if(outcomes.begin(), outcomes.end(),
                          [kind](const RunOutcome& o) { return o.kind == kind; }));
    }

    static inline fs::path s_dir;
    static inline LiveServer* s_server = nullptr;
};

} // namespace

TEST_F(MProgramLive, RunnerSeesOutputErrorsAndReads)
{
    Program write;
    write.commands = {"w 1+1,!,\"x\""};
    RunOutcome o = s_server->run(write);
    EXPECT_EQ(o.kind, RunOutcome::Kind::Ok);
    EXPECT_EQ(o.output, "2\nx");

    Program undefined;
    undefined.commands = {"w \"a\"", "w nosuch"};
    o = s_server->run(undefined);
    EXPECT_EQ(o.kind, RunOutcome::Kind::Error);
    // Text written before the error must still be delivered.
    EXPECT_EQ(o.output, "a");
    // Searching backwards from position 0 makes this a prefix test, so whatever follows the error
    // name does not matter.
    EXPECT_EQ(o.error.rfind("<UNDEFINED>", 0), 0u) << o.error;

    // Every program starts as a process of the reference does: $TEST 1, nothing defined,
    // whatever the program before it left.
    Program leaves;
    leaves.commands = {"s q=1 i 0 l +^ZZFUZZ(9):0 ts  s $et=\"w 9\" w \"abc\",!,\"de\""};
    s_server->run(leaves);
    Program clean;
    clean.commands = {"w $t,$d(q),$tl,$et"};
    // Reads as $TEST 1, $DATA(q) 0 and $TLEVEL 0, followed by an empty $ETRAP that prints nothing.
    EXPECT_EQ(s_server->run(clean).output, "100");
    s_server->run(leaves);
    clean.commands = {"w $x,$y"};
    EXPECT_EQ(s_server->run(clean).output, "00");

    Program read;
    read.commands = {"r x:0", "w $t,\"[\",x,\"]\""};
    o = s_server->run(read);
    // A READ with a zero timeout and no input waiting sets $TEST to 0 and leaves x defined but
    // empty, so the second command prints "0[]" and raises no error.
    EXPECT_EQ(o.output, "0[]");

    Program call;
    call.commands = {"d A1^ZZFZ", "w $$F1^ZZFZ(4)"};
    call.routine = {"ZZFZ ;", " q", "A1 w \"in A1;\"", " q", "F1(p) q p*2"};
    // Both ways in must give the same text: A1 writes "in A1;", where the quoted semicolon does
    // not start a comment, and F1(4) returns 4*2, which is 8.
    for (Entry entry : {Entry::Line, Entry::RoutineLabel}) {
        o = s_server->run(call, entry);
        EXPECT_EQ(o.kind, RunOutcome::Kind::Ok) << o.error;
        EXPECT_FALSE(o.routineRefused);
        EXPECT_EQ(o.output, "in A1;8");
    }
    // The added line has no expression after the equals sign, so the whole routine must be
    // reported as refused.
    call.routine.push_back("B s x=");
    EXPECT_TRUE(s_server->run(call).routineRefused);
}

TEST_F(MProgramLive, ServerSurvivesAFixedBatchSentAsRequestLines)
{
    const std::vector<Program> programs = batch(1);
    // The batch reaches READ with its argument through indirection, which once killed
    // the server.
    EXPECT_TRUE(std::any_of(programs.begin(), programs.end(), [](const Program& p) {
        return std::find(p.forms.begin(), p.forms.end(), "READ@") != p.forms.end();
    }));
    const std::vector<RunOutcome> outcomes = runAll(programs, Entry::Line);
    // Requiring both outcomes keeps the batch from passing when every program fails early or none
    // reaches an error.
    EXPECT_GT(count(outcomes, RunOutcome::Kind::Ok), 0u);
    EXPECT_GT(count(outcomes, RunOutcome::Kind::Error), 0u);
    EXPECT_TRUE(s_server->alive());
}

TEST_F(MProgramLive, ServerSurvivesAFixedBatchRunFromARoutine)
{
    // Starting far from the other batch makes this test run different programs, not the same ones
    // by another way in.
    const std::vector<RunOutcome> outcomes = runAll(batch(100001), Entry::RoutineLabel);
    EXPECT_GT(count(outcomes, RunOutcome::Kind::Ok), 0u);
    EXPECT_TRUE(s_server->alive());
}

TEST_F(MProgramLive, ProgramsThatOnceKilledTheServerLeaveItAlive)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(OSKRA_MPROGRAM_CORPUS))
        if (entry.path().extension() == ".m")
            files.push_back(entry.path());
    // Directory iteration has no specified order; sorting makes the programs reach the shared
    // server in the same order on each run.
    std::sort(files.begin(), files.end());
    // With no files the loop below would pass without having tested anything.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const Program program = Program::fromText(text.str());
        for (Entry entry : {Entry::Line, Entry::RoutineLabel}) {
            const RunOutcome o = s_server->run(program, entry);
            EXPECT_NE(o.kind, RunOutcome::Kind::ServerDied) << file.filename();
            EXPECT_NE(o.kind, RunOutcome::Kind::Hung) << file.filename();
            // Checked after each entry, so that a death on the request line does not spoil the
            // routine run of the same program. If the restart fails the test stops, as the
            // remaining programs would have no server to run on.
            if (!s_server->alive()) {
                ASSERT_TRUE(s_server->restart());
            }
        }
    }
}
