// The services as M code calls them, through a real Engine and Job over the in-memory
// store: %INI on files of a temporary installation, $v("db",15), $v("proc",6), $zdll,
// wo^%srv through a ServiceChannel (empty values included, and a cancelled stream),
// the login check against a stored Argon2id hash, and the global import's batch write.
#include "mvalue/ListCodec.h"
#include "server/engine/Engine.h"
#include "server/engine/MemoryGlobalStore.h"
#include "server/services/PasswordHash.h"
#include "server/services/ServiceChannel.h"
#include "server/services/Services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace oskra::server;
namespace fs = std::filesystem;

namespace {

// Runs M source text in a Job and compares what comes back with fixed expectations. Each test
// starts with SetUp, which builds an installation directory, an Engine over m_store with the
// services registered, and one Job whose userData points at the recording channel. M code then
// leaves its effects in four places the tests inspect: the evaluated result, the store, the ini
// and log files, and the chunks held by the channel. Locals and globals last from one execute or
// eval to the next within a test, so later lines often depend on earlier ones.
class RecordingChannel : public ServiceChannel
{
public:
    // Records the value before judging the limit, so the value that reaches the limit is kept too.
    // With limit 5, the fifth call stores its value and answers 5 < 5, false, which is the cancel
    // signal.
    bool sendChunk(std::string_view value) override
    {
        chunks.emplace_back(value);
        return static_cast<int>(chunks.size()) < limit;
    }
    std::vector<std::string> chunks;
    int limit = 1000000;
};

// Declaration order matters: m_store and m_channel stand before the engine and job that use them,
// so they are destroyed later.
class ServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time apart. Tests within one
        // process reuse the same path, so each relies on TearDown having emptied it.
        m_root = fs::temp_directory_path() / ("oskra-svc-" + std::to_string(::getpid()));
        fs::create_directories(m_root / "mgr");
        fs::create_directories(m_root / "nat");
        // IniRoutines needs both details: the comment line must survive rewriting, and GUI= is a
        // key with an empty value. The temporary stream closes at the end of the statement, so the
        // text is on disk before the services are registered.
        std::ofstream(m_root / "mgr/oskra.ini") << "; keep me\n[Login]\nGUI=\n";
        // b.col stands before a.col so that a $ORDER answering a.col first shows collation order,
        // not file order.
        std::ofstream(m_root / "nat/nat.ini") << "[CollationFiles]\nb.col=Bee\na.col=Ay\n";
        m_paths = std::make_unique<ServerPaths>(m_root);
        m_engine = std::make_unique<Engine>(m_store);
        registerServices(*m_engine, *m_paths);
        JobOptions options;
        // The cast to the base class makes userData hold a ServiceChannel pointer rather than one
        // to the derived class.
        options.userData = static_cast<ServiceChannel*>(&m_channel);
        m_job = m_engine->createJob(options);
    }
    void TearDown() override
    {
        // The job goes before the engine that created it, and the directory only after both.
        m_job.reset();
        m_engine.reset();
        fs::remove_all(m_root);
    }

    std::string eval(const std::string& e) { return m_job->evaluate(e); }

    fs::path m_root;
    MemoryGlobalStore m_store;
    std::unique_ptr<ServerPaths> m_paths;
    std::unique_ptr<Engine> m_engine;
    RecordingChannel m_channel;
    std::unique_ptr<Job> m_job;
};

} // namespace

TEST_F(ServicesTest, ViewServicesAndZdll)
{
    EXPECT_EQ(eval("$v(\"db\",15)"), "%SYS*USER*TEMP*SAMPLES");
    EXPECT_EQ(eval("$v(\"proc\",6)"), m_paths->serverDirectoryText());
    EXPECT_EQ(eval("$zdll(\"load\",$$LibName^%INI())"), "1");
    EXPECT_EQ(eval("$zdll(\"unload\",$$LibName^%INI())"), "1");
    EXPECT_THROW(eval("$zdll(\"call\",\"x\")"), MError);
}

TEST_F(ServicesTest, CompileAsTheEditorSendsIt)
{
    // the editor's three steps: cresult=0, add the compile's answer, read cresult
    m_job->execute("s ^ROUTINE(\"OK\",1)=\"OK w 1 q\",^ROUTINE(\"BAD\",1)=\"BAD w (\"");
    // The compile answers 0 on success and 1 on failure, so the sum stays 0 for OK and becomes 1
    // for BAD.
    m_job->execute("s cresult=0 s cresult=$g(cresult)+$v(\"rou\",\"c\",\"OK\")");
    EXPECT_EQ(eval("cresult"), "0");
    EXPECT_EQ(eval("$d(^rOBJ(\"OK\"))"), "1");
    m_job->execute("s cresult=0 s cresult=$g(cresult)+$v(\"rou\",\"c\",\"BAD\")");
    EXPECT_EQ(eval("cresult"), "1");
    // A failed compile leaves no object node behind.
    EXPECT_EQ(eval("$d(^rOBJ(\"BAD\"))"), "0");
    EXPECT_THROW(eval("$v(\"rou\",\"x\",\"OK\")"), MError);
}

TEST_F(ServicesTest, IniRoutines)
{
    // This is M source, not a path: it is evaluated anew inside each call it is pasted into.
    const std::string ini = "$v(\"proc\",6)_\"oskra.ini\"";
    EXPECT_EQ(eval("$$ReadString^%INI(" + ini + ",\"Login\",\"GUI\")"), "");
    // Passing the value through a local avoids doubling its quotes inside the M source.
    m_job->setLocal("tmp", "a \"quoted\" value");
    EXPECT_EQ(eval("$$WriteString^%INI(" + ini + ",\"Server\",\"Locale\",tmp)"), "1");
    // The bare file name resolves against the server directory, and section and key are found
    // although their case differs from what was written.
    EXPECT_EQ(eval("$$ReadString^%INI(\"oskra.ini\",\"server\",\"locale\")"), "a \"quoted\" value");

    // ReadSection fills keys(name)=value; ReadSections fills sections(name)="".
    EXPECT_EQ(eval("$$ReadSection^%INI(\"../nat/nat.ini\",\"CollationFiles\",$na(keys))"), "2");
    EXPECT_EQ(eval("$o(keys(\"\"))"), "a.col");
    EXPECT_EQ(eval("keys(\"b.col\")"), "Bee");
    // The target may be a global reference that already has subscripts; the key becomes the next
    // level, as in ^G(1,"a.col").
    EXPECT_EQ(eval("$$ReadSection^%INI(\"../nat/nat.ini\",\"CollationFiles\",$na(^G(1)))"), "2");
    EXPECT_EQ(eval("^G(1,\"a.col\")"), "Ay");
    // Two sections: Login from SetUp and Server, which the WriteString call above created.
    EXPECT_EQ(eval("$$ReadSections^%INI(" + ini + ",$na(sections))"), "2");
    EXPECT_EQ(eval("$o(sections(\"\"))"), "Login");
    EXPECT_EQ(eval("$o(sections(\"Login\"))"), "Server");

    EXPECT_EQ(eval("$$DeleteSection^%INI(" + ini + ",\"Server\")"), "1");
    // The section is already gone, so the second deletion answers 0 instead of raising an error.
    EXPECT_EQ(eval("$$DeleteSection^%INI(" + ini + ",\"Server\")"), "0");
    std::ifstream in(m_root / "mgr/oskra.ini");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("; keep me"), std::string::npos);
    EXPECT_EQ(text.find("Locale"), std::string::npos);

    // Nothing outside the installation is reached.
    for (const char* bad : {"/etc/passwd", "../../etc/passwd"}) {
        try {
            eval(std::string("$$ReadString^%INI(\"") + bad + "\",\"a\",\"b\")");
            ADD_FAILURE() << bad;
        } catch (const MError& e) {
            EXPECT_EQ(e.code(), "PROTECT") << bad;
        }
    }
}

TEST_F(ServicesTest, WoStreamsEveryValueAndStopsWhenCancelled)
{
    m_job->execute("d wo^%srv(\"a\"),wo^%srv(\"\"),wo^%srv(3)");
    EXPECT_EQ(m_channel.chunks, (std::vector<std::string>{"a", "", "3"}));
    m_channel.chunks.clear();
    m_channel.limit = 5; // the client cancels after five values
    try {
        m_job->execute("f i=1:1:1000 d wo^%srv(i)");
        ADD_FAILURE() << "the loop should end with an error";
    } catch (const MError& e) {
        EXPECT_EQ(e.code(), "INTERRUPT");
    }
    // The fifth value is recorded and answered with false, so the loop ends at i=5 and the
    // remaining 995 values are never sent.
    EXPECT_EQ(m_channel.chunks.size(), 5u);
}

TEST_F(ServicesTest, LoginCheck)
{
    storeLogin(m_store, "alice", "correct horse");
    auto hash = m_store.get("%SYS", "%SYS", {"login", "alice"});
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->find("correct horse"), std::string::npos);
    // rfind with position 0 matches only at the start, which makes this a prefix test.
    EXPECT_EQ(hash->rfind("$argon2id$", 0), 0u);
    struct Case
    {
        const char* user;
        const char* password;
        const char* verdict;
    };
    for (Case c : {Case{"alice", "correct horse", "1"}, Case{"alice", "Correct horse", "0"},
                   Case{"bob", "correct horse", "0"}, Case{"", "", "0"}}) {
        // The judging expression takes its input from these two locals, so both are set again for
        // each case.
        m_job->setLocal("%username", c.user);
        m_job->setLocal("%password", c.password);
        EXPECT_EQ(eval(LoginJudgingExpression), c.verdict) << c.user << "/" << c.password;
    }
    // The same password hashes differently each time (salted).
    EXPECT_NE(hashPassword("x"), hashPassword("x"));
}

TEST_F(ServicesTest, TimeRoutineSetsTim)
{
    // Seconds are dropped, not rounded: 15:07:59 gives 3:07 PM. Hours 0 and 12 both show as 12, at
    // 0 and 43200 seconds.
    const std::pair<long, const char*> times[] = {
        {0, "12:00 AM"},     {59, "12:00 AM"},    {3600 + 7 * 60, "1:07 AM"},
        {43199, "11:59 AM"}, {43200, "12:00 PM"}, {15 * 3600 + 7 * 60 + 59, "3:07 PM"},
        {86399, "11:59 PM"},
    };
    for (auto [seconds, text] : times)
        EXPECT_EQ(timeOfDayText(seconds), text) << seconds;

    // The export header's request: D INT^%T, then the date and %TIM read together.
    std::string before = eval("$p($h,\",\",2)");
    // %TIM is killed first, so the value read below can only come from INT^%T.
    m_job->execute("k %TIM d INT^%T");
    std::string after = eval("$p($h,\",\",2)");
    std::string tim = eval("%TIM");
    // The minute may change while the routine runs, so the time taken before or the one taken
    // after may match.
    EXPECT_TRUE(tim == timeOfDayText(std::stol(before)) || tim == timeOfDayText(std::stol(after)))
        << tim;
    std::string date = eval("$ZDATE($H,2,,4)");
    EXPECT_EQ(eval("\"%RO on \"_$ZDATE($H,2,,4)_\"  \"_%TIM"), "%RO on " + date + "  " + tim);
    EXPECT_EQ(date.size(), 11u) << date; // "16 Dec 2026"
}

// The global import's batch write: constant references only, every one checked before the
// first node is set, the count of nodes as the answer.
TEST_F(ServicesTest, BatchWriteSetsCheckedNodesOnly)
{
    using oskra::mvalue::stringElement;
    EXPECT_EQ(eval("$$gset^%srv(\"\")"), "0");
    // A batch is a flat list of reference and value in turn, so these four elements make two
    // nodes. The second reference has a doubled quote and a $C call, which still count as
    // constant; its value holds a NUL, hence the explicit length.
    m_job->setLocal("b", stringElement("^BW(1)") + stringElement("one") +
                             stringElement("^BW(\"a\"\"b\",$C(1))") +
                             stringElement(std::string("t\0o", 3)));
    EXPECT_EQ(eval("$$gset^%srv(b)"), "2");
    EXPECT_EQ(eval("^BW(1)"), "one");
    EXPECT_EQ(eval("$g(^BW(\"a\"\"b\",$c(1)))"), std::string("t\0o", 3));

    struct Refused
    {
        std::string batch;
        std::string error;
    };
    // The first two batches put a valid ^BW(9) pair ahead of the bad reference, so writing pair by
    // pair would leave that node behind. The third lacks a value for its reference. In the last,
    // the literal is split because \x01ab would otherwise be read as a single escape.
    const std::vector<Refused> refused = {
        {stringElement("^BW(9)") + stringElement("x") + stringElement("^BW($i(n))") +
             stringElement("y"),
         "SUBSCRIPT"},
        {stringElement("^BW(9)") + stringElement("x") + stringElement("^BW(@r)") +
             stringElement("y"),
         "SUBSCRIPT"},
        {stringElement("^BW(9)"), "FUNCTION"},
        {std::string("\x09\x01"
                     "ab",
                     4),
         "FUNCTION"},
    };
    for (const Refused& r : refused) {
        m_job->setLocal("b", r.batch);
        try {
            eval("$$gset^%srv(b)");
            ADD_FAILURE() << "accepted";
        } catch (const MError& e) {
            EXPECT_EQ(e.code(), r.error);
        }
        EXPECT_EQ(eval("$d(^BW(9))"), "0");
        // n would exist if $i(n) had been evaluated while the reference was checked.
        EXPECT_EQ(eval("$d(n)"), "0");
    }
}

TEST_F(ServicesTest, PerformanceCountersByNumber)
{
    const int count = std::stoi(eval("$v(\"perf\",1)"));
    ASSERT_GT(count, 0);
    std::set<std::string> names;
    for (int i = 1; i <= count; ++i) {
        names.insert(eval("$v(\"perf\",3," + std::to_string(i) + ")"));
        const std::string value = eval("$v(\"perf\",2," + std::to_string(i) + ")");
        EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos) << value;
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(count)); // no name twice, none empty
    EXPECT_FALSE(names.count(""));
    // the value moves with the work it counts
    const std::string writes = "$v(\"perf\",2,2)";
    // Makes sure number 2 is the write counter before its value is compared.
    ASSERT_EQ(eval("$v(\"perf\",3,2)"), "Global writes");
    const long long before = std::stoll(eval(writes));
    m_job->execute("f i=1:1:5 s ^perf(i)=i");
    EXPECT_EQ(std::stoll(eval(writes)), before + 5);
    for (const char* bad : {"$v(\"perf\",2,0)", "$v(\"perf\",3,999)", "$v(\"perf\",2,\"x\")",
                            "$v(\"perf\",4)", "$v(\"perf\",2)"})
        EXPECT_THROW(eval(bad), MError) << bad;
}

TEST_F(ServicesTest, LogFileReadThroughAFileDevice)
{
    EXPECT_EQ(eval("$view(\"log\",1)"), m_paths->logFile().string());
    // Binary mode keeps the mixed line ends as written; the last line has none.
    std::ofstream(m_paths->logFile(), std::ios::binary) << "first line\r\nsecond \"line\"\n\nlast";
    // the Control Center's sequence of requests
    m_job->execute("s filedev=\"|FILE|\"_$view(\"log\",1) s failed=0 o filedev::1 e  s failed=1");
    ASSERT_EQ(eval("failed"), "0");
    // Turns the end-of-file trap off so that $zeof can report the end, and keeps the old setting
    // in se for restoring later.
    m_job->execute("s se=$view(\"proc\",5,0)");
    EXPECT_EQ(eval("se"), "0");
    std::vector<std::string> lines;
    // The bound ends the loop even if $zeof never reports the end.
    for (int guard = 0; guard < 10; ++guard) {
        m_job->execute("u filedev r line s eof=$zeof");
        if (eval("eof") != "0")
            break;
        // Reached only while eof is 0, so the unterminated "last" counts as a line and the end
        // shows on the fifth read.
        lines.push_back(eval("line"));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second \"line\"", "", "last"}));
    m_job->execute("s se=$v(\"proc\",5,se) c filedev");
    EXPECT_EQ(eval("$v(\"proc\",5)"), "0");
    // writing is refused; a file that is not there does not open
    m_job->execute("o filedev");
    EXPECT_THROW(m_job->execute("u filedev w \"x\""), MError);
    // Device 0 is made current again before the file is closed.
    m_job->execute("u 0 c filedev");
    m_job->execute("s failed=0 o \"|FILE|/nonexistent/oskra.log\"::1 e  s failed=1");
    EXPECT_EQ(eval("failed"), "1");
}

TEST_F(ServicesTest, EndOfFileTrapSwitch)
{
    // each call answers the setting before it
    EXPECT_EQ(eval("$v(\"proc\",5,1)"), "0");
    EXPECT_EQ(eval("$v(\"proc\",5,0)"), "1");
    EXPECT_EQ(eval("$v(\"proc\",5)"), "0");
    std::ofstream(m_paths->logFile()) << "one\n";
    m_job->execute("s f=\"|FILE|\"_$view(\"log\",1),x=$v(\"proc\",5,1) o f u f r a");
    // The first read took the only line; with the trap on, reading past it raises an error instead
    // of setting $zeof quietly.
    EXPECT_THROW(m_job->execute("u f r b"), MError);
}
