// The query layer against a real oskrad: the exact request texts of listing, existence,
// reading, the stamp and the four save steps; what the server holds after a save; names
// that are refused before anything is sent.
#include "tests/routineeditor/RoutineServerTest.h"

#include "routineeditor/RoutineQueries.h"
#include "routineeditor/RoutineStorage.h"

#include <algorithm>

using namespace oskra::routineeditor;

// Runs RoutineQueries over one of two accessors that come from RoutineServerTest. Tests that check
// what is sent use recorder, which keeps the text of each request in requests, headed by a letter
// for its kind. Tests that care only about the effect use access. In both cases connect reads the
// globals directly, so what the server holds is checked without going through the query layer.
// Routines are stored in SAMPLES and read back there by name and type.
class RoutineQueriesTest : public RoutineServerTest
{
};

TEST_F(RoutineQueriesTest, ListsTheNamesOfEachType)
{
    RoutineQueries queries(recorder);
    std::vector<std::string> names;
    queries.listNames("INT", [&](const std::string& name) { names.push_back(name); });
    EXPECT_NE(std::find(names.begin(), names.end(), "HELLO"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "COUNTER"), names.end());
    // SHAPES is missing under INT but present under MAC below, so a listing must not mix the
    // globals of the types.
    EXPECT_EQ(std::find(names.begin(), names.end(), "SHAPES"), names.end());
    names.clear();
    // The type is matched without regard to case: lower-case "mac" still walks ^rMAC.
    queries.listNames("mac", [&](const std::string& name) { names.push_back(name); });
    EXPECT_NE(std::find(names.begin(), names.end(), "SHAPES"), names.end());
    ASSERT_EQ(recorder.requests.size(), 2u);
    EXPECT_EQ(recorder.requests[0], "L s n=\"\" f  s n=$o(^ROUTINE(n)) q:n=\"\"  d wo^%srv(n)");
    EXPECT_EQ(recorder.requests[1], "L s n=\"\" f  s n=$o(^rMAC(n)) q:n=\"\"  d wo^%srv(n)");
    // For cntLunsk the loop writes the name with a plain w n instead of calling wo^%srv. The
    // function only builds text, so nothing is recorded.
    EXPECT_EQ(RoutineQueries::listRequest("INC", oskra::connection::cntLunsk),
              "s n=\"\" f  s n=$o(^rINC(n)) q:n=\"\"  w n");
}

TEST_F(RoutineQueriesTest, SavesAndReadsBackEveryTypeWithExactRequests)
{
    RoutineQueries queries(recorder);
    // The empty line and the quotes are deliberate: the first is stored as one blank, the second
    // must arrive undoubled.
    const std::vector<std::string> lines = {"QRT ; test", "", " w \"a\",!", " q"};
    for (const char* type : {"INT", "MAC", "INC"}) {
        recorder.requests.clear();
        const std::string global = RoutineGlobal(type);
        const std::string stamp = queries.store("SAMPLES", "QRT", type, lines);
        const std::string node = "^|\"SAMPLES\"|" + global + "(\"QRT\"";
        // The kill comes first so that no line of a longer earlier version survives. The header is
        // lines and characters: 10 + 1 + 8 + 2 = 21 over 4 lines, the empty one counting as its
        // blank. The stamp is set from the server's own $h and then read back, which gives store
        // its result.
        const std::vector<std::string> expected = {
            "K " + node + ")",        "W " + node + ",1)=QRT ; test",
            "W " + node + ",2)= ",    "W " + node + ",3)= w \"a\",!",
            "W " + node + ",4)= q",   "W " + node + ")=4,21",
            "X s " + node + ",0)=$h", "R $g(" + node + ",0))",
        };
        EXPECT_EQ(recorder.requests, expected) << type;
        EXPECT_EQ(connect.Read("^" + global + "(\"QRT\")"), "4,21");
        EXPECT_EQ(connect.Read("^" + global + "(\"QRT\",2)"), " ");
        EXPECT_EQ(connect.Read("^" + global + "(\"QRT\",0)"), stamp);
        EXPECT_GT(StampDayCount(stamp), 0);

        recorder.requests.clear();
        EXPECT_TRUE(queries.exists("SAMPLES", "QRT", type));
        // The second line comes back empty although the server holds a blank there.
        EXPECT_EQ(SplitRoutineText(queries.readText("SAMPLES", "QRT", type)), lines);
        EXPECT_EQ(queries.readStamp("SAMPLES", "QRT", type), stamp);
        const std::vector<std::string> reads = {
            "R $d(" + node + "))",
            "T s i=0 f  s i=$o(" + node + ",i)) q:i=\"\"  w " + node + ",i),!",
            "R $g(" + node + ",0))",
        };
        EXPECT_EQ(recorder.requests, reads) << type;
    }
    EXPECT_FALSE(queries.exists("SAMPLES", "QRTNONE", "INT"));
    // $g turns the missing node into an empty stamp, so no error is raised.
    EXPECT_EQ(queries.readStamp("SAMPLES", "QRTNONE", "INT"), "");
}

TEST_F(RoutineQueriesTest, AZeroLineRoutineKeepsHeaderAndStamp)
{
    RoutineQueries queries(access);
    // Two lines go in first so that the empty save has something to remove.
    queries.store("SAMPLES", "QRTZERO", "INT", {"A", "B"});
    queries.store("SAMPLES", "QRTZERO", "INT", {});
    EXPECT_EQ(connect.Read("^ROUTINE(\"QRTZERO\")"), "0,0");
    EXPECT_EQ(connect.Read("$d(^ROUTINE(\"QRTZERO\",1))"), "0");
    EXPECT_NE(connect.Read("^ROUTINE(\"QRTZERO\",0)"), "");
    // The header and stamp nodes alone make $d non-zero, so a routine without lines still exists.
    EXPECT_TRUE(queries.exists("SAMPLES", "QRTZERO", "INT"));
}

TEST_F(RoutineQueriesTest, RefusedNamesSendNothing)
{
    RoutineQueries queries(recorder);
    // The quote in this name would close the subscript and turn the rest into commands.
    EXPECT_THROW(queries.exists("SAMPLES", "A\")  k ^X  s y=(\"", "INT"), ERoutineRefused);
    EXPECT_THROW(queries.store("SAMPLES", "A_B", "INT", {"x"}), ERoutineRefused);
    EXPECT_THROW(queries.readText("SAM\"PLES", "ABC", "INT"), ERoutineRefused);
    EXPECT_THROW(queries.readStamp("SAMPLES", "", "INT"), ERoutineRefused);
    EXPECT_THROW(queries.debugProcessState("1\")"), ERoutineRefused);
    // switchNamespace reports a refusal through its returned text, where the calls above throw.
    EXPECT_NE(queries.switchNamespace("A\"B"), "");
    EXPECT_TRUE(recorder.requests.empty());
}

TEST_F(RoutineQueriesTest, AServerErrorIsRaised)
{
    // The names here are well formed, so the request does go out and the failure has a different
    // type from a refusal.
    RoutineQueries queries(access);
    // A namespace the server does not know fails the request with an M error.
    EXPECT_THROW(queries.store("NOSUCHDB", "ABC", "INT", {"x"}), ERoutineRequest);
}
