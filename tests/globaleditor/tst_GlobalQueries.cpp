// The Global Editor's query layer against a scripted double of the server: the exact
// requests of each query, in order, and what it makes of the replies (a quoted database
// name refused unsent, error replies passed back, failed quiet reads empty).
#include "globaleditor/GlobalQueries.h"
#include "tests/globaleditor/ScriptedAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace oskra::globaleditor;

namespace {

using Requests = std::vector<std::string>;

// Pins the exact text and order of what each query sends, with a new ScriptedAccess per case so
// nothing carries over. Most queries first write the reference into getmp and then work on @getmp,
// and value sends only the read, so it depends on an earlier query having set getmp. In the same
// way nextQueryResult moves on from the ref that startQuery stored.
TEST(GlobalQueries, EachQuerySendsItsRequests)
{
    struct Case
    {
        const char* name;
        // Returns a string for every query; startQuery has no result, so its case supplies an
        // empty one.
        std::function<std::string(GlobalQueries&)> run;
        Requests requests;
    };
    // The referencePath command clears li and then fills it from $QS(ref,0), the global's name, up
    // to the last subscript. For a reference with two subscripts i runs from 1 to 3 and li holds
    // the name and both subscripts.
    const Case cases[] = {
        {"databaseNames",
         [](GlobalQueries& q) { return q.databaseNames(); },
         {"R $tr($v(\"db\",15),\"*\",\",\")"}},
        {"currentNamespace", [](GlobalQueries& q) { return q.currentNamespace(); }, {"R $znspace"}},
        {"switchNamespace",
         [](GlobalQueries& q) { return q.switchNamespace("USER"); },
         {"X zn \"USER\""}},
        {"nextGlobal", [](GlobalQueries& q) { return q.nextGlobal("^A"); }, {"R $o(^$g(\"^A\"))"}},
        {"data",
         [](GlobalQueries& q) { return q.data("^A(\"x\")"); },
         {"W getmp=^A(\"x\")", "R $d(@getmp)"}},
        {"dataOfName",
         [](GlobalQueries& q) { return q.dataOfName("^A"); },
         {"W getmp=^A", "R $D(@getmp)"}},
        {"value", [](GlobalQueries& q) { return q.value(); }, {"R @getmp"}},
        {"nextSubscript",
         [](GlobalQueries& q) { return q.nextSubscript("^A(\"\")"); },
         {"W getmp=^A(\"\")", "R $O(@getmp)"}},
        {"setValue",
         [](GlobalQueries& q) { return q.setValue("^A(1)", "$LB(1)"); },
         {"W getmp=^A(1)", "X s @getmp=$LB(1)"}},
        {"kill", [](GlobalQueries& q) { return q.kill("^A(1)"); }, {"K ^A(1)"}},
        {"startQuery",
         [](GlobalQueries& q) {
             q.startQuery("^A");
             return std::string();
         },
         {"W ref=^A"}},
        {"nextQueryResult",
         [](GlobalQueries& q) { return q.nextQueryResult(); },
         {"X s ref=$Q(@ref)", "R ref"}},
        {"referencePath",
         [](GlobalQueries& q) { return q.referencePath("ref"); },
         {"X k li f i=1:1:$QL(ref)+1 s $li(li,i)=$QS(ref,i-1)", "R li"}},
        {"dataQuiet",
         [](GlobalQueries& q) { return q.dataQuiet("^A(\"a\"\"b\")"); },
         {"R $D(^A(\"a\"\"b\"))"}},
        {"valueQuiet", [](GlobalQueries& q) { return q.valueQuiet("^A(1)"); }, {"R ^A(1)"}},
    };
    for (const Case& c : cases) {
        ScriptedAccess access;
        GlobalQueries queries(access);
        c.run(queries);
        // Comparing whole vectors also catches an extra, missing or reordered request.
        EXPECT_EQ(access.requests, c.requests) << c.name;
    }
}

// The query layer hands on replies without judging them: the line end in "v\r\n" is not trimmed,
// and an error such as <DIVIDE> comes back as an ordinary string that the caller has to recognise.
TEST(GlobalQueries, RepliesComeBackAsTheServerGaveThem)
{
    ScriptedAccess access;
    access.replies = {{"R $d(@getmp)", "11"},
                      {"R @getmp", "v\r\n"},
                      {"X zn \"NONE\"", "<NAMESPACE>"},
                      {"K ^A(1/0)", "<DIVIDE>"}};
    GlobalQueries queries(access);
    EXPECT_EQ(queries.data("^A"), "11");
    EXPECT_EQ(queries.value(), "v\r\n");
    EXPECT_EQ(queries.switchNamespace("NONE"), "<NAMESPACE>");
    EXPECT_EQ(queries.kill("^A(1/0)"), "<DIVIDE>");
}

// The name goes between quotes in the zn command. A quote inside it would end the literal early
// and leave k ^X to be run as a command, so the answer is an error text and no request.
TEST(GlobalQueries, AQuotedDatabaseNameIsRefusedWithoutAsking)
{
    ScriptedAccess access;
    GlobalQueries queries(access);
    EXPECT_NE(queries.switchNamespace("A\" k ^X"), "");
    EXPECT_TRUE(access.requests.empty());
}

// Requests listed in failing throw. The quiet reads turn that into an empty string, which the
// caller cannot tell from a value that is really empty.
TEST(GlobalQueries, QuietReadsTurnFailuresIntoEmptyAnswers)
{
    ScriptedAccess access;
    access.failing = {"R $D(^A(1))", "R ^A(1)", "R ref"};
    GlobalQueries queries(access);
    EXPECT_EQ(queries.dataQuiet("^A(1)"), "");
    EXPECT_EQ(queries.valueQuiet("^A(1)"), "");
    // Two requests are made here: the step to the next reference succeeds and only reading ref
    // fails, which is enough for an empty answer.
    EXPECT_EQ(queries.nextQueryResult(), "");
    // Requests that are not quiet let the failure reach the caller.
    access.failing = {"R $d(@getmp)"};
    EXPECT_THROW(queries.data("^A"), std::runtime_error);
}

} // namespace
