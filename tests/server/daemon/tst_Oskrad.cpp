// oskrad end to end: a real server process in a temporary installation, driven through
// TOskConnect (and a raw socket where the client would never send such bytes). Covers
// the installation and SAMPLES content, every request form, chunked and terminal
// replies, error frames, concurrent writers, vanishing clients, store and reopen, clean
// stop, restart in place (restart^%RESTART), durability across SIGKILL, and the login
// set with --set-password.
#include "tests/support/OskradSuite.h"

#include "connection/Oskconnect.h"
#include "server/services/IniFile.h"
#include "tests/server/net/RawClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

using namespace oskra::connection;

using oskra::testing::OskradProcess;
using namespace oskra::server::test;

namespace {

// Reads in binary so that bytes compare exactly. A file that cannot be opened gives an empty
// string, because nothing is copied into s; to a caller searching for text, a missing file looks
// like one that lacks the text.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An active connection to the server, in the namespace given (switched with zn).
std::unique_ptr<TOskConnect> connectTo(const OskradProcess& server,
                                       const std::string& nspace = "USER")
{
    auto c = std::make_unique<TOskConnect>();
    c->SetHost("127.0.0.1");
    c->SetServerPort(server.port());
    c->SetActive(true);
    // A failed connection is handed back inactive instead of being reported here, so callers check
    // GetActive before using it. USER is taken as the namespace a session starts in and needs no
    // zn; for another namespace the result of the zn is not looked at.
    if (c->GetActive() && nspace != "USER")
        c->Execute("zn \"" + nspace + "\"");
    return c;
}

// The TEST_F cases share the base class's s_server, so globals one test leaves behind can be seen
// by the next. The OskradLifecycle tests stop, restart or kill their server and therefore each
// start an OskradProcess of their own.
class OskradTest : public oskra::testing::OskradSuite
{
protected:
};

} // namespace

TEST_F(OskradTest, InstallationHasItsFilesAndKeys)
{
    const auto dir = s_server->dir();
    for (const char* f : {"mgr/oskra.ini", "mgr/oskradb.ini", "mgr/oskra.log", "nat/nat.ini",
                          "db/sys.db", "db/user.db", "db/temp.db", "db/samples.db"})
        EXPECT_TRUE(std::filesystem::exists(dir / f)) << f;

    oskra::server::IniFile ini(fileText(dir / "mgr/oskra.ini"));
    const std::pair<const char*, const char*> keys[] = {
        {"Server", "InstallName"},
        {"Server", "Locale"},
        {"Server", "LockAreaSize"},
        {"Process", "DBCacheSize"},
        {"Process", "RoutineCache"},
        {"Server", "LogFileName"},
        {"Server", "LogFileChunk"},
        {"Server", "ProcessLimit"},
        {"Telnet", "Start"},
        {"Telnet", "Port"},
        {"Process", "DeviceTableSize"},
        {"Process", "DeviceNameSize"},
        {"Process", "Storage"},
        {"Process", "ReadLineRecallCount"},
        {"Process", "ReadLineRecallBuffer"},
        {"Process", "FrameCount"},
        {"Journal", "TransactLevelLimit"},
        {"Process", "Namespace"},
        {"Process", "NullSubscripts"},
        {"Process", "TrapOnEof"},
        {"Process", "OnHalt"},
        {"Journal", "JournalDir"},
        {"Journal", "JournalCache"},
        {"Journal", "JournalFileLimit"},
    };
    for (auto [section, key] : keys)
        EXPECT_FALSE(ini.readString(section, key).empty()) << section << "/" << key;
    // readString gives "" both for an empty key and for one it does not find, so has_value is
    // needed to show that the key is there. On a fresh installation it is present but empty, which
    // means no login.
    EXPECT_TRUE(ini.value("Login", "GUI").has_value());
    EXPECT_EQ(ini.readString("Login", "GUI"), "");
    // An absent optional does not equal an empty string, so this single comparison demands that
    // the key exists and that it has no value.
    EXPECT_EQ(ini.value("Server", "BIJFileName"), std::string());

    oskra::server::IniFile db(fileText(dir / "mgr/oskradb.ini"));
    // Comparing whole vectors fixes the order of the sections too, the same order in which
    // $v("db",15) lists the databases.
    EXPECT_EQ(db.sections(), (std::vector<std::string>{"%SYS", "USER", "TEMP", "SAMPLES"}));
    EXPECT_EQ(db.readString("SAMPLES", "root"), (dir / "db/samples.db").string());
    oskra::server::IniFile nat(fileText(dir / "nat/nat.ini"));
    EXPECT_FALSE(nat.section("CollationFiles").empty());
    EXPECT_NE(fileText(dir / "mgr/oskra.log").find("started on 127.0.0.1:"), std::string::npos);
}

TEST_F(OskradTest, ServicesTheToolsCall)
{
    auto c = connectTo(*s_server);
    ASSERT_TRUE(c->GetActive());
    const std::string dir = (s_server->dir() / "mgr").string() + "/";
    // The trailing slash matters: M code appends a bare file name to this value, as the ReadString
    // calls below do with "oskra.ini".
    EXPECT_EQ(c->Read("$v(\"proc\",6)"), dir);
    EXPECT_EQ(c->Read("$v(\"db\",15)"), "%SYS*USER*TEMP*SAMPLES");
    EXPECT_EQ(c->Read("$zdll(\"load\",$$LibName^%INI())"), "1");
    EXPECT_EQ(c->Read("$$ReadString^%INI($v(\"proc\",6)_\"oskra.ini\",\"Login\",\"GUI\")"), "");
    EXPECT_EQ(c->Read("$$ReadString^%INI($v(\"proc\",6)_\"oskra.ini\",\"Process\",\"Namespace\")"),
              "USER");
    c->Kill("keys");
    // $na passes the name of the local array, which the function fills with one subscript per key
    // while returning their number. The Kill before it keeps older subscripts from being found
    // first by the $o below.
    EXPECT_EQ(c->Read("$$ReadSection^%INI(\"../nat/nat.ini\",\"CollationFiles\",$na(keys))"), "2");
    EXPECT_EQ(c->Read("$o(keys(\"\"))"), "enu8.col");
    const std::string refused = c->Read("$$ReadString^%INI(\"/etc/passwd\",\"a\",\"b\")");
    // rfind with position 0 can match only at the start, so this is a "starts with" test. It is
    // used for error replies whose tail is not pinned down.
    EXPECT_EQ(refused.rfind("<ERROR><PROTECT>", 0), 0u);
}

TEST_F(OskradTest, SamplesHoldRoutinesAndGlobals)
{
    auto c = connectTo(*s_server, "SAMPLES");
    ASSERT_TRUE(c->GetActive());
    // The routine list as the Routine Editor fetches it: one name per chunk.
    std::vector<std::string> names;
    c->OnGroupRead = [&](TOskConnect*, const std::string& v, bool&) { names.push_back(v); };
    c->Execute("s n=\"\" f  s n=$o(^ROUTINE(n)) q:n=\"\"  d wo^%srv(n)");
    // The handler captures names by reference and would go on adding to it for later requests on
    // this connection, so it is removed as soon as the list is complete.
    c->OnGroupRead = nullptr;
    EXPECT_EQ(names, (std::vector<std::string>{"COUNTER", "HELLO"}));
    // $d gives 11 when a node has both a value (1) and descendants (10): here the header on the
    // routine's node and the lines stored beneath it.
    EXPECT_EQ(c->Read("$d(^rMAC(\"SHAPES\"))"), "11");
    EXPECT_EQ(c->Read("$d(^rINC(\"SHAPESINC\"))"), "11");

    // Header "lines,characters" agrees with the stored lines; the stamp is a $h.
    for (const char* g : {"ROUTINE(\"HELLO\")", "rMAC(\"SHAPES\")", "rINC(\"SHAPESINC\")"}) {
        std::string header = c->Read(std::string("^") + g);
        std::string ref = std::string("^") + g;
        // Dropping the closing parenthesis leaves an open reference such as ^ROUTINE("HELLO", to
        // which the lines below add one more subscript and the parenthesis.
        std::string base = ref.substr(0, ref.size() - 1);
        std::string n = header.substr(0, header.find(','));
        std::string chars = header.substr(header.find(',') + 1);
        c->Execute("s c=0,i=0 f  s i=$o(" + base + ",i)) q:i=\"\"  s c=c+$l(" + base + ",i))");
        EXPECT_EQ(c->Read("c"), chars) << g;
        // $o backwards from "" gives the last subscript, which equals the line count as long as
        // the lines are numbered from 1 without gaps.
        EXPECT_EQ(c->Read("$o(" + base + ",\"\"),-1)"), n) << g;
        std::string stamp = c->Read(base + ",0)");
        EXPECT_TRUE(stamp.find(',') != std::string::npos && std::isdigit(stamp[0])) << stamp;
    }

    // The routine text as the editor reads it: the terminal stream.
    std::string text;
    c->OnTerminalOutput = [&](TOskConnect*, const std::string& v) { text += v; };
    c->ExecuteTerminal("s i=0 f  s i=$o(^|\"SAMPLES\"|ROUTINE(\"HELLO\",i)) q:i=\"\"  "
                       "w ^|\"SAMPLES\"|ROUTINE(\"HELLO\",i),!");
    c->OnTerminalOutput = nullptr;
    EXPECT_EQ(text.rfind("HELLO ; greeting", 0), 0u);

    EXPECT_EQ(c->Read("$o(^Wide(\"\"),-1)"), "100");
    c->Execute("s n=0,k=\"\" f  s k=$o(^Wide(k)) q:k=\"\"  s n=n+1");
    EXPECT_EQ(c->Read("n"), "100");
    c->Execute("s n=0,k=\"\" f  s k=$o(^Wide41(k)) q:k=\"\"  s n=n+1");
    EXPECT_EQ(c->Read("n"), "41");
    // The explicit length 12 (6 + 1 + 5) keeps the zero byte and what follows it; built from the
    // bare literal, the expected string would end after "before".
    EXPECT_EQ(c->Read("^Values(\"nul\")"), std::string("before\0after", 12));
    EXPECT_EQ(c->Read("^Values(\"quote\")"), "He said \"hi\" and \"\"bye\"\"");
    EXPECT_EQ(c->Read("$lg(^Values(\"list\"),2)"), "42");
    // The second element is itself a list, so the outer $lg takes its second element in turn.
    EXPECT_EQ(c->Read("$lg($lg(^Values(\"nested\"),2),2)"), "4");
    EXPECT_EQ(c->Read("$d(^Person(1,\"address\",\"city\"))"), "1");
    EXPECT_EQ(c->Read("$l(^Values(\"long\"))"), "32000");
}

TEST_F(OskradTest, EveryRequestFormThroughTheClient)
{
    auto c = connectTo(*s_server);
    ASSERT_TRUE(c->GetActive());
    EXPECT_FALSE(c->GetSessionId().empty());

    // Write, Read, Kill of a global and of a local; values with every kind of byte.
    const std::string value("a\"b\0c\r\n\x01\xff", 9);
    // The nine bytes include a quote, a zero byte, CR, LF and 0xFF, none of which may be taken as
    // a delimiter on the way. An empty result from Write means success; an error would come back
    // as text.
    EXPECT_EQ(c->Write("^Forms(1,\"x\")", value), "");
    EXPECT_EQ(c->Read("^Forms(1,\"x\")"), value);
    // 10 means descendants without a value: only ^Forms(1,"x") was set. Killing ^Forms(1) removes
    // that subtree, and since nothing else is stored there, ^Forms itself then reads as undefined.
    EXPECT_EQ(c->Read("$d(^Forms(1))"), "10");
    EXPECT_EQ(c->Kill("^Forms(1)"), "");
    EXPECT_EQ(c->Read("$d(^Forms)"), "0");
    EXPECT_EQ(c->Write("loc", "v"), "");
    // Read evaluates an expression, not just a variable name: "v" joined with 1 gives "v1".
    EXPECT_EQ(c->Read("loc_1"), "v1");
    c->Kill("loc");
    EXPECT_EQ(c->Read("$d(loc)"), "0");

    // Execute: WRITE output is dropped, state persists in the session.
    EXPECT_EQ(c->Execute("s a=6,b=7 w \"ignored\""), "");
    EXPECT_EQ(c->Read("a*b"), "42");

    // A stream of values through wo^%srv, an empty one in the middle keeps its place.
    std::vector<std::string> chunks;
    c->OnGroupRead = [&](TOskConnect*, const std::string& v, bool&) { chunks.push_back(v); };
    c->Execute("d wo^%srv(\"A\"),wo^%srv(\"\"),wo^%srv(\"C\")");
    c->OnGroupRead = nullptr;
    EXPECT_EQ(chunks, (std::vector<std::string>{"A", "", "C"}));

    // A reply longer than one frame: three chunks of 30000 bytes.
    std::size_t total = 0;
    int count = 0;
    c->OnGroupRead = [&](TOskConnect*, const std::string& v, bool&) {
        total += v.size();
        ++count;
    };
    // $j("",30000) makes 30000 blanks and $tr turns each into the digit i. The count is checked as
    // well as the total, because chunks split at frame borders would still add up to 90000 bytes
    // but arrive in more than three calls.
    c->Execute("f i=1:1:3 d wo^%srv($tr($j(\"\",30000),\" \",i))");
    c->OnGroupRead = nullptr;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(total, 90000u);

    // GroupRead: the value of an expression.
    EXPECT_EQ(c->GroupRead("$j(7,3)"), "  7");

    // The terminal stream, longer than the client's 2048-byte blocks.
    std::string out;
    c->OnTerminalOutput = [&](TOskConnect*, const std::string& v) { out += v; };
    std::string final = c->ExecuteTerminal("f i=1:1:500 w i,!");
    c->OnTerminalOutput = nullptr;
    // The return value is only the closing status; the text itself went through the handler. The
    // status keeps its trailing zero byte, hence the length 5 for four visible characters.
    EXPECT_EQ(final, std::string("<OK>\0", 5));
    std::string expected;
    for (int i = 1; i <= 500; ++i)
        expected += std::to_string(i) + "\r\n";
    // Each "!" must arrive as CR LF, and joining the blocks must give the numbers in order with
    // nothing lost or doubled at a block border.
    EXPECT_EQ(out, expected);
}

TEST_F(OskradTest, ErrorsComeBackAsErrorFrames)
{
    auto c = connectTo(*s_server);
    ASSERT_TRUE(c->GetActive());
    // The length 33 is 7 for <ERROR>, 11 for <UNDEFINED>, 2 for the blank and asterisk, 12 for the
    // name and 1 for the closing zero byte.
    EXPECT_EQ(c->Read("undefinedvar"), std::string("<ERROR><UNDEFINED> *undefinedvar\0", 33));
    EXPECT_EQ(c->Read("1+").rfind("<ERROR><SYNTAX>", 0), 0u);
    EXPECT_EQ(c->Execute("s x=1/0").rfind("<ERROR><DIVIDE>", 0), 0u);
    std::string out;
    c->OnTerminalOutput = [&](TOskConnect*, const std::string& v) { out += v; };
    EXPECT_EQ(c->ExecuteTerminal("w \"before\" s x=y").rfind("<ERROR><UNDEFINED>", 0), 0u);
    // Output written before the failing command is still delivered; the error replaces the final
    // status, not the text already sent.
    EXPECT_EQ(out, "before");
    // The session is fine afterwards.
    EXPECT_EQ(c->Read("1+1"), "2");
}

TEST_F(OskradTest, MErrorsReachTheServerLog)
{
    auto c = connectTo(*s_server);
    ASSERT_TRUE(c->GetActive());
    const std::string pid = c->Read("$j");
    // a routine whose line fails, called by a request and run by JOB
    c->Kill("^ROUTINE(\"LOGERR\")");
    c->Write("^ROUTINE(\"LOGERR\",1)", "LOGERR ;");
    // x is stored under the job's own number before the line fails, so the last check of this test
    // can tell that the JOB command ran it and passed the argument 2.
    c->Write("^ROUTINE(\"LOGERR\",2)", "bad(x) s ^logerr($j)=x w nosuchvar q");
    c->Write("^ROUTINE(\"LOGERR\",0)", "1");
    EXPECT_EQ(c->Execute("d bad^LOGERR(1)").rfind("<ERROR><UNDEFINED>bad^LOGERR", 0), 0u);
    EXPECT_EQ(c->Read("undefinedlocal").rfind("<ERROR><UNDEFINED>", 0), 0u);
    // a failing login check names the variable, never the password it was given
    c->Write("%password", "pw-never-logged");
    // With %username gone, evaluating the arguments of the call fails while %password already
    // holds a value, which is the situation where that value could slip into the log.
    c->Kill("%username");
    EXPECT_EQ(c->Read("$$check^%LOGIN(%username,%password)").rfind("<ERROR><UNDEFINED>", 0), 0u);
    // JOB reports only that the job was started, so the result is empty although the routine will
    // fail; that error can be seen in the log alone. $zchild then gives the number of the job just
    // started.
    EXPECT_EQ(c->Execute("j bad^LOGERR(2)"), "");
    const std::string child = c->Read("$zchild");
    const std::string log = s_server->dir() / "mgr/oskra.log";
    std::string text;
    // The job runs independently of this session, so its line may be written after the reply to j.
    // The loop rereads the log for up to 500 times 10 ms, about 5 seconds, and the checks below
    // use the last text read.
    for (int i = 0; i < 500 && text.find("job " + child) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = fileText(log);
    }
    for (const std::string& line :
         {"M error in job " + pid + " at bad^LOGERR: <UNDEFINED>bad^LOGERR *nosuchvar",
          "M error in job " + pid + ": <UNDEFINED> *undefinedlocal",
          "M error in job " + child + " at bad^LOGERR: <UNDEFINED>bad^LOGERR *nosuchvar"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nlog:\n" << text;
    EXPECT_NE(text.find("M error in job " + pid + ": <UNDEFINED> *%username"), std::string::npos);
    EXPECT_EQ(text.find("pw-never-logged"), std::string::npos);
    EXPECT_EQ(c->Read("^logerr(" + child + ")"), "2");
}

TEST_F(OskradTest, ConcurrentSessionsWriteTheSameGlobal)
{
    auto setup = connectTo(*s_server);
    setup->Kill("^Shared");
    constexpr int Sessions = 4;
    constexpr int Each = 50;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < Sessions; ++t) {
        // t is captured by value because the loop changes it while the threads run. The other
        // captures are references, which stay valid since all threads are joined before the test
        // returns.
        threads.emplace_back([&, t] {
            try {
                auto c = connectTo(*s_server);
                for (int i = 0; i < Each; ++i) {
                    if (!c->Execute("s x=$i(^Shared)").empty())
                        ++failures;
                    c->Write("^Shared(" + std::to_string(t) + "," + std::to_string(i) + ")",
                             std::to_string(i));
                }
            } catch (const std::exception&) {
                // An exception leaving a thread's function would terminate the whole test program,
                // so it is turned into a counted failure.
                ++failures;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    // $i must read and add in one step: 4 sessions with 50 increments each make 200, and two
    // sessions working from the same old value would leave less.
    EXPECT_EQ(setup->Read("^Shared"), std::to_string(Sessions * Each));
    // $q walks the nodes below ^Shared, starting after the root, so the counter itself is not
    // counted. The t and i subscripts keep the sessions' nodes apart, giving 200 again.
    setup->Execute("s n=0,r=\"^Shared\" f  s r=$q(@r) q:r=\"\"  s n=n+1");
    EXPECT_EQ(setup->Read("n"), std::to_string(Sessions * Each));
}

TEST_F(OskradTest, VanishingAndMalformedClientsLeaveTheServerHealthy)
{
    {
        // A client killed in the middle of a long streamed request.
        RawClient raw;
        ASSERT_FALSE(raw.openSession(s_server->port()).empty());
        raw.send(dataRequest('x', "f i=1:1:100000 d wo^%srv(i)"));
        // Waiting for one frame makes sure that the request is already producing output when the
        // client disappears at the end of the block.
        ASSERT_TRUE(raw.readFrame());
    }
    {
        // Malformed requests straight on the socket.
        RawClient raw;
        ASSERT_FALSE(raw.openSession(s_server->port()).empty());
        // An unknown request letter is answered and the session goes on, as the requests after it
        // show. The same holds for the 2 MB line below, which is refused without losing the place
        // in the stream.
        raw.send("?" + nul());
        EXPECT_EQ(headerOf(raw.readFrame()), "<INVALID TYPE>");
        raw.send(dataRequest('x', std::string(2 << 20, 'x')));
        EXPECT_EQ(headerOf(raw.readFrame()).rfind("<ERROR>", 0), 0u);
        raw.send(dataRequest('r', "1+2"));
        EXPECT_EQ(payloadOf(raw.readFrame()), "3");
        // A read is answered with two frames, the value and then the status. The second has to be
        // taken here, or the next check would see it instead of the reply to the malformed write.
        raw.readFrame();
        // "abc" stands where a length belongs, so the end of this request cannot be found. Here
        // the error is followed by the end of the session, unlike the two bad requests above.
        raw.send("w" + nul() + "abc" + nul());
        EXPECT_EQ(headerOf(raw.readFrame()).rfind("<ERROR>", 0), 0u);
        EXPECT_TRUE(raw.closedByServer());
    }
    {
        // A client that leaves half a request behind.
        RawClient raw;
        ASSERT_FALSE(raw.openSession(s_server->port()).empty());
        // Nine bytes are announced but only two follow, leaving the server waiting for the rest
        // when the socket closes.
        raw.send("w" + nul() + "9" + nul() + "^x");
    }
    auto c = connectTo(*s_server);
    ASSERT_TRUE(c->GetActive());
    EXPECT_EQ(c->Read("2*21"), "42");
}

// Lines of M that once ended the whole server (a handler meeting argument indirection it
// never expected, indirection naming itself, a tree deep enough to spend the stack): each
// now ends its request with an error frame, and the server serves the next session.
TEST_F(OskradTest, NoLineOfMEndsTheServer)
{
    const std::string deep(5000, '(');
    const std::string lines[] = {
        "s l=\"x\" r @l",
        "s d=\"\"\"NOSUCH\"\"\" o @d",
        "s a=\"@a\" w @a",
        "s a=\"@b\",b=\"@a\" s @a=1",
        "s a=\"@a@(1)\" w $d(@a)",
        "w " + deep + "1" + std::string(deep.size(), ')'),
        "w 1" +
            [] {
                std::string s;
                // M works from left to right, so each sum is the left operand of the next: 5000
                // additions nest as deeply as the parentheses above without containing any.
                for (int i = 0; i < 5000; ++i)
                    s += "+1";
                return s;
            }(),
    };
    for (const std::string& line : lines) {
        auto c = connectTo(*s_server);
        ASSERT_TRUE(c->GetActive());
        EXPECT_EQ(c->Execute(line).rfind("<ERROR>", 0), 0u) << line.substr(0, 30);
        auto next = connectTo(*s_server);
        ASSERT_TRUE(next->GetActive()) << "the server did not survive " << line.substr(0, 30);
        EXPECT_EQ(next->Read("6*7"), "42");
    }
}

TEST_F(OskradTest, StreamIsCancelledFromInsideTheHandler)
{
    auto c = connectTo(*s_server);
    ASSERT_TRUE(c->GetActive());
    int received = 0;
    c->OnGroupRead = [&](TOskConnect* sender, const std::string&, bool&) {
        // The test is for exactly 3, so the cancel is sent once even if chunks already under way
        // still reach the handler. That is why the checks accept any count from 3 up to just below
        // the full ten million.
        if (++received == 3)
            sender->CancelGroupRead();
    };
    c->Execute("f i=1:1:10000000 d wo^%srv(i)");
    c->OnGroupRead = nullptr;
    EXPECT_GE(received, 3);
    EXPECT_LT(received, 10000000);
    EXPECT_TRUE(c->GetActive());
    EXPECT_EQ(c->Read("1+1"), "2");
}

TEST_F(OskradTest, StoredSessionKeepsItsLocals)
{
    auto c = connectTo(*s_server);
    ASSERT_TRUE(c->GetActive());
    c->StoreSession = true;
    c->Write("kept", "yes");
    ASSERT_TRUE(c->SessionStore());
    EXPECT_FALSE(c->GetActive());
    // Storing closes the connection but is expected to keep the server's session. Locals belong to
    // a session, so finding "kept" shows that the old one was taken up again and not replaced by a
    // new one.
    ASSERT_TRUE(c->SessionOpen());
    ASSERT_TRUE(c->GetActive());
    EXPECT_EQ(c->Read("kept"), "yes");
}

TEST(OskradLifecycle, StopsCleanlyAndReusesTheInstallation)
{
    OskradProcess server;
    ASSERT_TRUE(server.start());
    {
        auto c = connectTo(server);
        ASSERT_TRUE(c->GetActive());
        c->Write("^Kept", "across restarts");
        // A background job that never ends by itself does not hold the stop up.
        c->Write("^ROUTINE(\"SPIN\",1)", "SPIN f  s ^spin=$g(^spin)+1 h .01");
        c->Write("^ROUTINE(\"SPIN\",0)", "1");
        EXPECT_EQ(c->Execute("j ^SPIN"), "");
    }
    // A busy session does not hold the stop up.
    auto busy = connectTo(server);
    // Execute does not return while the endless loop runs, so it needs its own thread. The stop
    // cuts the connection under it, and the exception this may cause is an accepted outcome.
    std::thread t([&] {
        try {
            busy->Execute("f  d wo^%srv(1)");
        } catch (const std::exception&) {
        }
    });
    // Gives the request time to be running when the stop arrives. The join has to come after the
    // stop, since nothing else ends the loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server.stop(), 0);
    t.join();
    std::string log = fileText(server.dir() / "mgr/oskra.log");
    EXPECT_NE(log.find("stopping on SIGTERM"), std::string::npos);
    EXPECT_NE(log.find("stopped"), std::string::npos);

    // A changed configuration survives the next start; the data is still there.
    std::ofstream(server.dir() / "mgr/oskra.ini", std::ios::app) << "; edited by hand\n";
    ASSERT_TRUE(server.start());
    EXPECT_NE(fileText(server.dir() / "mgr/oskra.ini").find("; edited by hand"), std::string::npos);
    auto c = connectTo(server);
    EXPECT_EQ(c->Read("^Kept"), "across restarts");
}

TEST(OskradLifecycle, RestartRoutineRestartsInPlaceWithConfigurationReread)
{
    OskradProcess server;
    ASSERT_TRUE(server.start());
    const pid_t pid = server.pid();
    {
        auto c = connectTo(server);
        ASSERT_TRUE(c->GetActive());
        for (int i = 1; i <= 20; ++i)
            EXPECT_EQ(c->Write("^Kept(" + std::to_string(i) + ")", std::to_string(i * i)), "");
    }
    // A database added to the configuration by hand; the restarted server opens it.
    std::ofstream(server.dir() / "mgr/oskradb.ini", std::ios::app)
        << "\n[EXTRA]\nMount=1\nroot=" << (server.dir() / "db/extra.db").string() << "\n";
    // Opened before the restart and kept, so that a session from the earlier run can be tried
    // afterwards.
    auto busy = connectTo(server);
    // Every counter's value before the restart; none may be lower after it.
    std::vector<long long> countsBefore;
    // Item 1 gives the number of counters; 2 with an index from 1 gives a value and 3 the text
    // used in the failure message. The vector starts at 0, hence the i - 1 when the values are
    // compared.
    const int counters = std::stoi(busy->Read("$v(\"perf\",1)"));
    for (int i = 1; i <= counters; ++i)
        countsBefore.push_back(std::stoll(busy->Read("$v(\"perf\",2," + std::to_string(i) + ")")));
    auto restarting = connectTo(server);
    try {
        restarting->Execute("d restart^%RESTART");
    } catch (const std::exception&) {
        // The session may end before its reply is read.
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto restarted = [&] {
        const std::string log = fileText(server.dir() / "mgr/oskra.log");
        // The first start also wrote "started on", so that text is searched only from the
        // restart's stop message onwards; otherwise the wait would end before the server is back.
        return log.find("stopped for the restart") != std::string::npos &&
               log.find("started on", log.find("stopped for the restart")) != std::string::npos;
    };
    while (!restarted() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(restarted()) << fileText(server.dir() / "mgr/oskra.log");
    // Still the same process, which the new session below reaches on the same port.
    EXPECT_EQ(::kill(pid, 0), 0);

    // The sessions of before are gone; a new one finds everything on the same port.
    bool oldSessionAnswered = true;
    // Both an exception and any reply other than "1" count as no answer, since a cut connection
    // may show itself in either way.
    try {
        oldSessionAnswered = busy->Read("1") == "1";
    } catch (const std::exception&) {
        oldSessionAnswered = false;
    }
    EXPECT_FALSE(oldSessionAnswered);
    auto c = connectTo(server);
    ASSERT_TRUE(c->GetActive());
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(c->Read("^Kept(" + std::to_string(i) + ")"), std::to_string(i * i));
    EXPECT_NE(c->Read("$v(\"db\",15)").find("EXTRA"), std::string::npos);
    EXPECT_EQ(c->Execute("zn \"EXTRA\" s ^InExtra=1"), "");
    EXPECT_EQ(c->Read("^InExtra"), "1");
    for (int i = 1; i <= counters; ++i) {
        const std::string index = std::to_string(i);
        EXPECT_GE(std::stoll(c->Read("$v(\"perf\",2," + index + ")")),
                  countsBefore[static_cast<std::size_t>(i - 1)])
            << c->Read("$v(\"perf\",3," + index + ")");
    }
    EXPECT_EQ(server.stop(), 0);
}

TEST(OskradLifecycle, StopsOnSigint)
{
    OskradProcess server;
    ASSERT_TRUE(server.start());
    auto c = connectTo(server);
    ASSERT_TRUE(c->GetActive());
    // The session c is still connected, and the exit status must be 0 all the same.
    EXPECT_EQ(server.stop(30000, SIGINT), 0);
    EXPECT_NE(fileText(server.dir() / "mgr/oskra.log").find("stopping on SIGINT"),
              std::string::npos);
}

TEST(OskradLifecycle, AcknowledgedWritesSurviveSigkill)
{
    OskradProcess server;
    ASSERT_TRUE(server.start());
    // Holds the index of the last write the server confirmed; -1 means none yet. It is atomic
    // because this thread watches it while the writer moves it on.
    std::atomic<int> acknowledged{-1};
    std::atomic<bool> running{true};
    std::thread writer([&] {
        try {
            auto c = connectTo(server);
            for (int i = 0; running; ++i) {
                if (c->Write("^Durable(" + std::to_string(i) + ")", "value " + std::to_string(i)) !=
                    "")
                    break;
                // An empty result counts as a confirmation only while the connection is still up.
                if (!c->GetActive())
                    break;
                acknowledged = i;
            }
        } catch (const std::exception&) {
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (acknowledged < 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The kill comes before the writer is told to stop, so it strikes in the middle of the
    // writing. The last index is read only after the join, when it can no longer change.
    server.kill();
    running = false;
    writer.join();
    const int last = acknowledged;
    ASSERT_GE(last, 200);

    ASSERT_TRUE(server.start());
    auto c = connectTo(server);
    // The walk stops at the first node whose value does not belong to its subscript, so a damaged
    // entry makes n too small instead of being counted.
    c->Execute("s n=0,k=\"\" f  s k=$o(^Durable(k)) q:k=\"\"  q:^Durable(k)'=(\"value \"_k)  "
               "s n=n+1");
    // Every acknowledged write is there (one more may have landed unacknowledged).
    const int found = std::stoi(c->Read("n"));
    // Indexes start at 0: with last = 200 at least 201 nodes must be there. A 202nd is allowed,
    // because write 201 may have been stored while its reply was lost.
    EXPECT_GE(found, last + 1);
    EXPECT_LE(found, last + 2);
    EXPECT_EQ(c->Read("$g(^Durable(" + std::to_string(last) + "))"),
              "value " + std::to_string(last));
}

TEST(OskradLifecycle, SetPasswordTurnsTheLoginOn)
{
    OskradProcess server;
    ASSERT_TRUE(server.start());
    server.stop();
    EXPECT_EQ(server.runOnce({"--set-password", "alice"}, "s3cret-pw\n"), 0);
    // The refused entry must not leave a usable login behind; the third case below tries this user
    // with the first user's password and expects 0.
    EXPECT_EQ(server.runOnce({"--set-password", "bob"}, "\n"), 1) << "empty password refused";
    ASSERT_TRUE(server.start());

    auto c = connectTo(server);
    ASSERT_TRUE(c->GetActive());
    // The workstation login: fetch J, set %username/%password, evaluate J.
    const std::string judge =
        c->Read("$$ReadString^%INI($v(\"proc\",6)_\"oskra.ini\",\"Login\",\"GUI\")");
    // The key that was empty on a fresh installation now holds an M expression. Read evaluates it
    // in the session, where it finds the two locals set for each case.
    ASSERT_FALSE(judge.empty());
    struct Case
    {
        const char* user;
        const char* password;
        const char* verdict;
    };
    for (Case k : {Case{"alice", "s3cret-pw", "1"}, Case{"alice", "wrong", "0"},
                   Case{"bob", "s3cret-pw", "0"}, Case{"alice", "", "0"}}) {
        c->Write("%username", k.user);
        c->Write("%password", k.password);
        EXPECT_EQ(c->Read(judge), k.verdict) << k.user << "/" << k.password;
        c->Kill("%password");
    }
    // The server is stopped first so that the files no longer change while they are searched. One
    // that does not exist, as may be the case for the -wal file, reads as empty.
    server.stop();
    // The password is nowhere in clear: not in the log, the configuration, the database.
    for (const char* f : {"mgr/oskra.log", "mgr/oskra.ini", "db/sys.db", "db/sys.db-wal"})
        EXPECT_EQ(fileText(server.dir() / f).find("s3cret-pw"), std::string::npos) << f;
}

TEST_F(OskradTest, JobTableShowsTheAddressTheClientReported)
{
    // The client as the tools connect: si carries its own address.
    auto tool = connectTo(*s_server);
    ASSERT_TRUE(tool->GetActive());
    const std::string toolJob = tool->Read("$j");

    // A raw client reporting an address of its choice.
    RawClient raw;
    ASSERT_FALSE(raw.openSession(s_server->port()).empty());
    const std::string list = listOf({"192.0.2.7"});
    // The length counts the bytes of the encoded list, not just the characters of the address
    // inside it.
    raw.send("si:" + std::to_string(list.size()) + nul() + list);
    ASSERT_EQ(headerOf(raw.readFrame()), "<OK>");
    raw.send(dataRequest('r', "$j"));
    const std::string rawJob = payloadOf(raw.readFrame());
    ASSERT_EQ(headerOf(raw.readFrame()), "<OK>");

    auto observer = connectTo(*s_server);
    // The connection really comes from the local machine, so this value can only be the one
    // reported by si. Element 5 of the job's entry in ^$J holds it.
    EXPECT_EQ(observer->Read("$li(^$J(" + rawJob + "),5)"), "192.0.2.7");
    EXPECT_EQ(observer->Read("$li(^$J(" + toolJob + "),5)"), tool->GetClientIP());
    EXPECT_EQ(observer->Read("$li(^$J($j),5)"), observer->GetClientIP());
}

TEST_F(OskradTest, ConsoleRequestMakesTheTerminalThePrincipalDevice)
{
    auto c = connectTo(*s_server);
    ASSERT_TRUE(c->GetActive());
    // Before any console request the job has no terminal to read from.
    EXPECT_EQ(c->Read("$p"), "|TCP|");
    std::string out;
    std::vector<std::string> asked;
    c->OnTerminalOutput = [&](TOskConnect*, const std::string& v) { out += v; };
    c->OnCallback = [&](TOskConnect*, const std::string& wanted, std::string& answer) {
        asked.push_back(wanted);
        // The first character of the answer becomes $t and the rest the value read. "1typed" gives
        // x = "typed"; "0pa" is a timed-out read that still hands over "pa", so w $t,y prints
        // "0pa".
        answer = asked.size() == 1 ? "1typed" : "0pa";
    };
    EXPECT_EQ(c->ExecuteConsole("w $p,\":\" r x w x,\":\" r y#4:2 w $t,y"),
              std::string("<OK>\0", 5));
    EXPECT_EQ(out, "|TRM|:typed:0pa");
    // A plain READ asks with no length limit (0) and no time-out (-1). y#4:2 asks for at most 4
    // characters within 2 seconds, passed on as 2000 milliseconds.
    EXPECT_EQ(asked, (std::vector<std::string>{"L:0:-1", "N:4:2000"}));
    // The tools' requests still cannot read the terminal.
    EXPECT_EQ(c->Execute("r z"), std::string("<ERROR><NOTOPEN> *|TRM|\0", 24));

    // The handler is still attached and keeps appending, so the earlier output is cleared before
    // the next comparison.
    out.clear();
    EXPECT_EQ(c->ExecuteConsole("w \"bye\" h"), std::string("<HALTED>\0", 9));
    EXPECT_EQ(out, "bye");
}

TEST_F(OskradTest, ConsoleJobWaitingInReadEndsWhenKilledOrWhenTheConsoleGoes)
{
    auto observer = connectTo(*s_server);
    auto consoleJob = [&](RawClient& raw) {
        EXPECT_FALSE(raw.openSession(s_server->port()).empty());
        // The job number has to be fetched first: once the READ is waiting, the session answers no
        // other request. The checks inside are EXPECTs because an ASSERT cannot be used in a
        // lambda that returns a value.
        raw.send(dataRequest('r', "$j"));
        std::string pid = payloadOf(raw.readFrame());
        EXPECT_EQ(headerOf(raw.readFrame()), "<OK>");
        raw.send(dataRequest('e', "r x"));
        EXPECT_EQ(headerOf(raw.readFrame()), "<CALLBACK>READ:6");
        return pid;
    };
    auto jobGone = [&](const std::string& pid) {
        // Polls for up to 250 times 20 ms, about 5 seconds, as the job leaves the table some time
        // after its end was requested.
        for (int i = 0; i < 250; ++i) {
            if (observer->Read("$d(^$J(" + pid + "))") == "0")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };

    RawClient killed;
    const std::string killedJob = consoleJob(killed);
    // Killing a job's node in ^$J ends that job. The waiting READ is broken off without an answer
    // from the console, which gets <HALTED> and then the end of the connection.
    observer->Execute("k ^$J(" + killedJob + ")");
    EXPECT_EQ(headerOf(killed.readFrame()), "<HALTED>");
    EXPECT_TRUE(killed.closedByServer());
    EXPECT_TRUE(jobGone(killedJob));

    std::string leftJob;
    {
        RawClient left;
        leftJob = consoleJob(left);
    } // the console goes away without answering
    EXPECT_TRUE(jobGone(leftJob));
}
