// Search in Files against a real oskrad: the server's search (find^%srv) and the client's
// request sequence list the same lines for the same routines; the requests each costs; the
// request texts with quotes and control characters; a cancel while the server streams
// leaves the connection usable.
#include "tests/routineeditor/RoutineServerTest.h"

#include "routineeditor/RoutineQueries.h"
#include "routineeditor/search/RoutineSearch.h"

#include <algorithm>

using namespace oskra::routineeditor;

namespace {

class RoutineSearchServerTest : public RoutineServerTest
{
protected:
    void SetUp() override
    {
        RoutineServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RoutineQueries queries(access);
        queries.store("SAMPLES", "QSR1", "MAC", {"QSR1 ; \"quoted\"", " w total,!", " q"});
        queries.store("SAMPLES", "QSR2", "MAC", {"QSR2", " s total=1 w total"});
        queries.store("SAMPLES", "QSR3", "INC", {" #define TOTAL 2"});
        queries.store("SAMPLES", "QSR1", "INT", {"QSR1 ; compiled total"});
    }

    std::vector<std::string> run(RoutineLineSource& source, const std::string& text,
                                 const std::string& name, int typeIndex, int cancelAfter = -1)
    {
        std::vector<std::string> lines;
        int reports = 0;
        SearchInFiles search(
            source, [&](const std::string& line) { lines.push_back(line); },
            [&] { return cancelAfter < 0 || ++reports <= cancelAfter; });
        SearchInFilesRequest request;
        request.text = text;
        request.name = name;
        request.typeIndex = typeIndex;
        request.options = options;
        search.run(request, true);
        return lines;
    }

    oskra::mvalue::LineMatchOptions options;
};

TEST_F(RoutineSearchServerTest, BothSourcesListTheSameLines)
{
    RoutineQueries queries(recorder);
    ServerRoutineSearch server(queries);
    ClientRoutineSearch client(queries, "SAMPLES");
    const std::vector<std::string> expected = {
        "Searching for total in QSR*.MAC .INC ",     "File QSR1.MAC, line 2:  w total,!",
        "File QSR2.MAC, line 2:  s total=1 w total", "File QSR3.INC, line 1:  #define TOTAL 2",
        "Found 3 occurrence/s in 3 routine/s.",
    };
    EXPECT_EQ(run(server, "total", "QSR*", 3), expected);
    ASSERT_EQ(recorder.requests.size(), 1u);
    EXPECT_EQ(recorder.requests[0], "L d find^%srv(\"MAC,INC\",\"QSR*\",\"total\",\"\")");

    recorder.requests.clear();
    EXPECT_EQ(run(client, "total", "QSR*", 3), expected);
    // One Read per name of each type (and the one that ends the walk), one text per routine.
    const auto count = [&](char kind) {
        return std::count_if(recorder.requests.begin(), recorder.requests.end(),
                             [kind](const std::string& r) { return r[0] == kind; });
    };
    EXPECT_EQ(count('T'), 3);
    EXPECT_GT(count('R'), 3);
    EXPECT_EQ(recorder.requests[0], "R $o(^rMAC(\"\"))");

    // Options and one name without wildcards, in each type.
    options.caseSensitive = true;
    options.wholeWords = true;
    const std::vector<std::string> single = {
        "Searching for total in QSR1.INT .MAC .INC ",
        "File QSR1.INT, line 1: QSR1 ; compiled total",
        "File QSR1.MAC, line 2:  w total,!",
        "Found 2 occurrence/s in 2 routine/s.",
    };
    EXPECT_EQ(run(server, "total", "QSR1", 4), single);
    EXPECT_EQ(run(client, "total", "QSR1", 4), single);
}

TEST_F(RoutineSearchServerTest, QuotesAndBadPatternsReachTheServerSafely)
{
    RoutineQueries queries(recorder);
    ServerRoutineSearch server(queries);
    EXPECT_EQ(run(server, "\"quoted\"", "QSR*", 1),
              (std::vector<std::string>{"Searching for \"quoted\" in QSR*.MAC ",
                                        "File QSR1.MAC, line 1: QSR1 ; \"quoted\"",
                                        "Found 1 occurrence/s in 1 routine/s."}));
    EXPECT_EQ(RoutineQueries::stringLiteral("a\"b\tc"), "\"a\"\"b\"_$C(9)_\"c\"");
    EXPECT_EQ(RoutineQueries::stringLiteral(""), "\"\"");
    EXPECT_EQ(connect.Read(RoutineQueries::stringLiteral("a\"b\tc\r")), "a\"b\tc\r");

    // A name that would end the string literal is sent as data, never as M code.
    EXPECT_EQ(run(server, "x", "\")) k ^rMAC s x=(\"", 4).back(), "Not found.");
    EXPECT_EQ(connect.Read("$d(^rMAC(\"QSR1\"))"), "11");
}

TEST_F(RoutineSearchServerTest, CancelWhileStreamingKeepsTheConnection)
{
    RoutineQueries setup(access);
    for (int i = 0; i < 200; ++i)
        setup.store("SAMPLES", "QSC" + std::to_string(100 + i), "MAC", {" w total"});
    RoutineQueries queries(recorder);
    ServerRoutineSearch server(queries);
    // The fourth line found is listed, and its report ends the search.
    const std::vector<std::string> lines = run(server, "total", "QSC*", 1, 3);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines.back(), "Search cancelled: found 4 occurrence/s in 4 routine/s.");
    EXPECT_NE(std::find(recorder.requests.begin(), recorder.requests.end(), "C"),
              recorder.requests.end());
    EXPECT_EQ(connect.Read("1+1"), "2");
    EXPECT_EQ(access.Read("2+2"), "4");
    for (int i = 0; i < 200; ++i)
        connect.Kill("^rMAC(\"QSC" + std::to_string(100 + i) + "\")");
}

TEST_F(RoutineSearchServerTest, ProbeChoosesTheServersSearch)
{
    RoutineQueries queries(recorder);
    EXPECT_TRUE(queries.offersRoutineSearch());
    EXPECT_NE(dynamic_cast<ServerRoutineSearch*>(ChooseRoutineLineSource(queries, "SAMPLES").get()),
              nullptr);
}

} // namespace
