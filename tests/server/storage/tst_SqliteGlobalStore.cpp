// Tests of SqliteGlobalStore: $ORDER, $QUERY and $DATA over a small global in both
// directions, kill of subtrees, routing of percent, mtemp and routine globals between
// databases and the merged view of the routine globals, namespaces, persistence across
// reopening, atomic update, refusal of foreign files, and concurrent writers.
#include "TempDir.h"
#include "server/storage/SqliteGlobalStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

using namespace oskra::server;
using oskra::server::testing::TempDir;

namespace {

// Gives a test a store over four databases in a temporary directory of its own, since the
// framework builds a new fixture object per test. Tests write through store() and read back with
// single calls or with walk and queryWalk, which turn repeated $ORDER and $QUERY steps into lists
// that can be compared. Derived fixtures fill a global in SetUp, and reopen swaps the store for a
// new one over the same files. Databases double as namespaces, so the same directory serves both
// routing and persistence tests.
class StoreTest : public ::testing::Test
{
protected:
    std::vector<DatabaseConfig> configs() const
    {
        // The order matters: namespaces() reports the databases in this order, and a test compares
        // against it. reopen passes the same paths again, so the new store finds the files of the
        // old one.
        return {{"%SYS", m_dir / "sys/oskra.db"},
                {"USER", m_dir / "user/oskra.db"},
                {"TEMP", m_dir / "temp/oskra.db"},
                {"SAMPLES", m_dir / "samples/oskra.db"}};
    }
    void reopen()
    {
        // The old store is destroyed before the new one is built. With the assignment alone, the
        // new store would open the files while the old one still held them.
        m_store.reset();
        m_store = std::make_unique<SqliteGlobalStore>(configs());
    }
    SqliteGlobalStore& store() { return *m_store; }

    // Every first-level subscript of ^name in order (or reverse order).
    std::vector<std::string> walk(const std::string& ns, const std::string& name, int direction,
                                  Subscripts parent = {})
    {
        std::vector<std::string> out;
        // An empty last subscript is the starting point of $ORDER in either direction. With the
        // default parent the walk covers the first level; with {"1"} it asks from {"1", ""} and so
        // lists the children of 1.
        parent.push_back("");
        while (true) {
            std::string next = store().order(ns, name, parent, direction);
            // The empty string also marks the end, so a level without nodes gives an empty list.
            if (next.empty())
                return out;
            out.push_back(next);
            // Only the last subscript moves on, which keeps the walk on one level below the given
            // parent.
            parent.back() = next;
        }
    }

    // Collects what repeated $QUERY steps return until there is no further node. The start is
    // exclusive: from itself is not in the result. A backward walk therefore has to start behind
    // the nodes it wants, as {""} does for the whole global.
    std::vector<Subscripts> queryWalk(const std::string& ns, const std::string& name, int direction,
                                      Subscripts from)
    {
        std::vector<Subscripts> out;
        while (std::optional<Subscripts> next = store().query(ns, name, from, direction)) {
            out.push_back(*next);
            from = *next;
        }
        return out;
    }

    // Must stay declared before m_store: the initializer of m_store calls configs(), which reads
    // m_dir, and members are destroyed in reverse, so the store goes before its directory object.
    TempDir m_dir;
    std::unique_ptr<SqliteGlobalStore> m_store = std::make_unique<SqliteGlobalStore>(configs());
};

// ^G = root, with children at two and three levels and a node that has no value itself.
class SmallGlobalTest : public StoreTest
{
protected:
    // The nodes are written out of collation order, with -1 after 10 and 01 last, so a walk that
    // returned them in order of insertion would not pass.
    void SetUp() override
    {
        store().set("USER", "G", {}, "root");
        store().set("USER", "G", {"1"}, "one");
        store().set("USER", "G", {"1", "a"}, "one-a");
        store().set("USER", "G", {"2"}, "two");
        store().set("USER", "G", {"10"}, "ten");
        store().set("USER", "G", {"-1"}, "minus one");
        // Creates neither a value at x nor at x,1. Both exist just as ancestors, which $ORDER
        // reports, $QUERY skips and $DATA answers with 10.
        store().set("USER", "G", {"x", "1", "2"}, "deep");
        store().set("USER", "G", {"01"}, "string 01");
    }
};

} // namespace

TEST_F(SmallGlobalTest, OrderWalksSiblingsInBothDirections)
{
    // Canonical numbers come first by value, so 2 precedes 10, then strings by their bytes. "01"
    // has a leading zero, which makes it a string: it follows 10, and precedes x because '0' is
    // the smaller byte.
    std::vector<std::string> forward = {"-1", "1", "2", "10", "01", "x"};
    EXPECT_EQ(walk("USER", "G", 1), forward);
    std::vector<std::string> backward(forward.rbegin(), forward.rend());
    EXPECT_EQ(walk("USER", "G", -1), backward);

    // A walk below a parent lists one level. Under x it finds 1 but not the 2 further down, and
    // the leaf 2 has nothing to list.
    EXPECT_EQ(walk("USER", "G", 1, {"1"}), std::vector<std::string>{"a"});
    EXPECT_EQ(walk("USER", "G", -1, {"x"}), std::vector<std::string>{"1"});
    EXPECT_TRUE(walk("USER", "G", 1, {"2"}).empty());

    // From a subscript that does not exist, and past the ends.
    EXPECT_EQ(store().order("USER", "G", {"5"}, 1), "10");
    // The start need not exist: 5 takes its place by value between 2 and 10, and the step goes to
    // the neighbour on the side asked for.
    EXPECT_EQ(store().order("USER", "G", {"5"}, -1), "2");
    EXPECT_EQ(store().order("USER", "G", {"zzz"}, 1), "");
    EXPECT_EQ(store().order("USER", "G", {"-5"}, -1), "");
    EXPECT_EQ(store().order("USER", "NONE", {""}, 1), "");
}

TEST_F(SmallGlobalTest, QueryVisitsNodesWithDataDepthFirst)
{
    // x and x,1 are missing because they have no value, and the root is missing although it has
    // one. A parent comes before its children.
    std::vector<Subscripts> forward = {{"-1"}, {"1"},  {"1", "a"},     {"2"},
                                       {"10"}, {"01"}, {"x", "1", "2"}};
    EXPECT_EQ(queryWalk("USER", "G", 1, {}), forward);

    // Backward from after the last node; the unsubscripted node is not a result.
    std::vector<Subscripts> backward(forward.rbegin(), forward.rend());
    // {""} stands behind the last first-level subtree, so the walk begins with x,1,2. In the same
    // way {"1", ""} stands behind the last child of 1: the results are 1,a, then 1 itself, then
    // -1.
    EXPECT_EQ(queryWalk("USER", "G", -1, {""}), backward);
    EXPECT_EQ(queryWalk("USER", "G", -1, {"1", ""}),
              (std::vector<Subscripts>{{"1", "a"}, {"1"}, {"-1"}}));

    EXPECT_EQ(store().query("USER", "G", {"1", "a"}, 1), (Subscripts{"2"}));
    EXPECT_EQ(store().query("USER", "G", {"x"}, 1), (Subscripts{"x", "1", "2"}));
    EXPECT_EQ(store().query("USER", "G", {"3"}, -1), (Subscripts{"2"}));
    // Going back from 2 lands on 1,a and not on 1, because a subtree lies between its parent and
    // the next sibling.
    EXPECT_EQ(store().query("USER", "G", {"2"}, -1), (Subscripts{"1", "a"}));
    EXPECT_EQ(store().query("USER", "G", {"x", "1", "2"}, 1), std::nullopt);
    // The unsubscripted node is the first of the global, so nothing lies before it.
    EXPECT_EQ(store().query("USER", "G", {}, -1), std::nullopt);
    EXPECT_EQ(store().query("USER", "NONE", {}, 1), std::nullopt);
}

namespace {

using Nodes = std::vector<std::pair<Subscripts, std::string>>;

// Collects the nodes below subs by one of two routes, so that tests can compare them. A stopAfter
// of 0 sets no limit.
Nodes descendantsOf(GlobalStore& store, bool rangeRead, const std::string& ns,
                    const std::string& name, const Subscripts& subs, std::size_t stopAfter = 0)
{
    Nodes out;
    // The return value tells the walk whether to go on. The node is stored first, so with
    // stopAfter 2 the first call returns true (1 < 2), the second returns false, and both nodes
    // are kept.
    auto visit = [&](const Subscripts& below, const std::string& value) {
        out.emplace_back(below, value);
        return stopAfter == 0 || out.size() < stopAfter;
    };
    // The plain call reaches the store's own override. Naming GlobalStore in the other call
    // bypasses virtual dispatch and runs the base class version on the same data.
    if (rangeRead)
        store.descendants(ns, name, subs, visit);
    else
        store.GlobalStore::descendants(ns, name, subs, visit);
    return out;
}

} // namespace

TEST_F(SmallGlobalTest, DescendantsReadTheSubtreeInQueryOrder)
{
    struct Case
    {
        Subscripts subs;
        Nodes expected;
    };
    // Subscripts in the results are relative to the starting node: below 1 the node 1,a appears as
    // {"a"}. The value of the starting node itself is not reported, which is why the leaf 2 gives
    // an empty list just like a missing node.
    const std::vector<Case> cases = {
        {{},
         {{{"-1"}, "minus one"},
          {{"1"}, "one"},
          {{"1", "a"}, "one-a"},
          {{"2"}, "two"},
          {{"10"}, "ten"},
          {{"01"}, "string 01"},
          {{"x", "1", "2"}, "deep"}}},
        {{"1"}, {{{"a"}, "one-a"}}},
        {{"x"}, {{{"1", "2"}, "deep"}}},
        {{"2"}, {}},
        {{"nothing"}, {}},
    };
    for (const Case& c : cases) {
        // The store's range read and the generic walk agree, and on the expected nodes.
        EXPECT_EQ(descendantsOf(store(), true, "USER", "G", c.subs), c.expected);
        EXPECT_EQ(descendantsOf(store(), false, "USER", "G", c.subs), c.expected);
    }
    EXPECT_EQ(descendantsOf(store(), true, "USER", "G", {}, 2).size(), 2u) << "visit stops it";
}

TEST_F(StoreTest, DescendantsOfALargeSubtreeSpanSeveralReads)
{
    for (int i = 1; i <= 700; ++i)
        store().set("USER", "R", {"rou", std::to_string(i)}, "line " + std::to_string(i));
    // A sibling directly behind rou. If the read ran past the end of the subtree, this node would
    // turn up as an extra result and the count would be 701.
    store().set("USER", "R", {"rov", "1"}, "next routine");
    Nodes nodes = descendantsOf(store(), true, "USER", "R", {"rou"});
    ASSERT_EQ(nodes.size(), 700u);
    // Subscripts collate as numbers, so i is found at index i - 1; in text order 10 would follow 1
    // directly.
    for (int i = 1; i <= 700; ++i)
        ASSERT_EQ(
            nodes[static_cast<std::size_t>(i - 1)],
            (std::pair<Subscripts, std::string>{{std::to_string(i)}, "line " + std::to_string(i)}));
    // visit may write to the store while the walk goes on.
    std::size_t seen = 0;
    // The write comes before the stop check, so the 300th call still writes COPY(300) and then
    // ends the walk. The highest subscript in COPY shows both that the writes went through and
    // where the walk stopped.
    store().descendants("USER", "R", {"rou"}, [&](const Subscripts& below, const std::string&) {
        store().set("USER", "COPY", below, "x");
        return ++seen < 300;
    });
    EXPECT_EQ(store().order("USER", "COPY", {""}, -1), "300");
}

TEST_F(SmallGlobalTest, DataTellsValueAndDescendants)
{
    struct Case
    {
        Subscripts subs;
        int expected;
    };
    // The result adds 1 for a value and 10 for descendants. "1.0" gives 0 although node 1 exists,
    // because it is not the canonical form of 1 and names a different, string subscript.
    const Case cases[] = {
        {{}, 11},         {{"1"}, 11}, {{"1", "a"}, 1}, {{"2"}, 1},  {{"x"}, 10},
        {{"x", "1"}, 10}, {{"3"}, 0},  {{"1", "b"}, 0}, {{"01"}, 1}, {{"1.0"}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store().data("USER", "G", c.subs), c.expected)
            << (c.subs.empty() ? "^G" : c.subs.back());
    }
    EXPECT_EQ(store().data("USER", "NONE", {}), 0);
}

TEST_F(SmallGlobalTest, KillRemovesTheSubtreeAndLeavesSiblings)
{
    // Takes 1 and 1,a. The node 10 begins with the same digit but is a sibling, so it has to stay.
    store().kill("USER", "G", {"1"});
    EXPECT_EQ(store().data("USER", "G", {"1"}), 0);
    EXPECT_EQ(store().get("USER", "G", {"1", "a"}), std::nullopt);
    EXPECT_EQ(store().get("USER", "G", {"10"}), "ten");
    EXPECT_EQ(store().get("USER", "G", {"-1"}), "minus one");
    EXPECT_EQ(store().get("USER", "G", {}), "root");

    // Node x had neither a value nor other children, so it vanishes with its last descendant:
    // $DATA drops from 10 to 0.
    store().kill("USER", "G", {"x", "1"});
    EXPECT_EQ(store().data("USER", "G", {"x"}), 0);

    // An empty subscript list kills the root value together with the remaining nodes.
    store().kill("USER", "G", {});
    EXPECT_EQ(store().data("USER", "G", {}), 0);
    EXPECT_EQ(store().query("USER", "G", {}, 1), std::nullopt);
}

TEST_F(StoreTest, KillOfAStringSubscriptSparesLongerSiblings)
{
    // The length is given because construction from a plain C string would stop at the NUL and
    // yield "a".
    const std::string nulName("a\0", 2);
    for (const std::string& s : {std::string("a"), std::string("ab"), nulName})
        store().set("USER", "S", {s, "1"}, s);
    // Both other names start with the byte of "a", so a kill by bare text prefix would remove them
    // too. The two survivors come back in byte order, the NUL name before "ab".
    store().kill("USER", "S", {"a"});
    EXPECT_EQ(walk("USER", "S", 1), (std::vector<std::string>{nulName, "ab"}));
}

TEST_F(StoreTest, ValuesAndSubscriptsKeepEveryByte)
{
    // Holds the 256 byte values once, starting with NUL, and serves as subscript and as value. A
    // separator or terminator byte inside the stored key must not be confused with these.
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += static_cast<char>(c);
    store().set("USER", "B", {bytes, std::string("\0", 1)}, bytes);
    store().set("USER", "B", {"empty"}, "");
    EXPECT_EQ(store().get("USER", "B", {bytes, std::string("\0", 1)}), bytes);
    // An empty value is still a value: get returns an empty string and not nullopt, and $DATA
    // answers 1.
    EXPECT_EQ(store().get("USER", "B", {"empty"}), std::string());
    EXPECT_EQ(store().data("USER", "B", {"empty"}), 1);
    // The long subscript starts with NUL and so sorts before "empty". Getting it back from $QUERY
    // checks that subscripts are recovered from the stored key without loss.
    EXPECT_EQ(store().query("USER", "B", {}, 1), (Subscripts{bytes, std::string("\0", 1)}));
}

TEST_F(StoreTest, PercentAndMtempGlobalsAreSharedByEveryNamespace)
{
    // Written from USER, then read from other namespaces below. X is the counterexample that stays
    // in USER.
    store().set("USER", "%Z", {"k"}, "percent");
    store().set("USER", "mtemp1", {}, "scratch");
    store().set("USER", "X", {}, "own");

    EXPECT_EQ(store().get("SAMPLES", "%Z", {"k"}), "percent");
    EXPECT_EQ(store().get("%SYS", "%Z", {"k"}), "percent");
    EXPECT_EQ(store().get("SAMPLES", "mtemp1", {}), "scratch");
    EXPECT_EQ(store().get("TEMP", "mtemp1", {}), "scratch");
    EXPECT_EQ(store().get("SAMPLES", "X", {}), std::nullopt);

    // "Mtemp" and "MTEMP1" are ordinary names: M names are case sensitive.
    store().set("USER", "MTEMP1", {}, "own");
    EXPECT_EQ(store().get("SAMPLES", "MTEMP1", {}), std::nullopt);

    // Percent names are listed in each of the three namespaces asked, but mtemp1 is listed in TEMP
    // alone, although USER wrote it and can read it. The order is by byte: '%' before 'M' before
    // 'X'.
    EXPECT_EQ(store().globalNames("USER"), (std::vector<std::string>{"%Z", "MTEMP1", "X"}));
    EXPECT_EQ(store().globalNames("SAMPLES"), std::vector<std::string>{"%Z"});
    EXPECT_EQ(store().globalNames("TEMP"), (std::vector<std::string>{"%Z", "mtemp1"}));
}

namespace {

// ^ROUTINE in %SYS and USER: '!' sorts before '%' and '&' after it, so USER's entries
// lie on both sides of the percent entries that %SYS holds.
class RoutineGlobalTest : public StoreTest
{
protected:
    // SYSONLY has no percent sign, so it is visible in %SYS but not through the merged view of
    // other namespaces. %A and ABC have a child, so that the walks also have to step into subtrees
    // of both databases.
    void SetUp() override
    {
        store().set("%SYS", "ROUTINE", {"%A"}, "1,3");
        store().set("%SYS", "ROUTINE", {"%A", "1"}, "%A ;");
        store().set("%SYS", "ROUTINE", {"%srv"}, "1,4");
        store().set("%SYS", "ROUTINE", {"SYSONLY"}, "1,1");
        store().set("USER", "ROUTINE", {"!x"}, "1,1");
        store().set("USER", "ROUTINE", {"&y"}, "1,1");
        store().set("USER", "ROUTINE", {"ABC"}, "1,5");
        store().set("USER", "ROUTINE", {"ABC", "1"}, "ABC ;");
        store().set("USER", "ROUTINE", {"Zed"}, "1,1");
    }
};

} // namespace

TEST_F(RoutineGlobalTest, OrderMergesPercentRoutinesWithTheNamespacesOwn)
{
    // Three changes of database lie in this one walk: USER to %SYS after !x, back after %srv at
    // &y, with the order still plain byte order. SAMPLES has no routines of its own and sees just
    // the two percent entries.
    std::vector<std::string> user = {"!x", "%A", "%srv", "&y", "ABC", "Zed"};
    EXPECT_EQ(walk("USER", "ROUTINE", 1), user);
    EXPECT_EQ(walk("USER", "ROUTINE", -1), std::vector<std::string>(user.rbegin(), user.rend()));
    EXPECT_EQ(walk("SAMPLES", "ROUTINE", 1), (std::vector<std::string>{"%A", "%srv"}));
    EXPECT_EQ(walk("%SYS", "ROUTINE", 1), (std::vector<std::string>{"%A", "%srv", "SYSONLY"}));
    // Below a percent entry the children come from %SYS, even when asked for in USER.
    EXPECT_EQ(walk("USER", "ROUTINE", 1, {"%A"}), std::vector<std::string>{"1"});
}

TEST_F(RoutineGlobalTest, QueryAndDataSeeTheMergedGlobal)
{
    std::vector<Subscripts> nodes = {{"!x"}, {"%A"},  {"%A", "1"},  {"%srv"},
                                     {"&y"}, {"ABC"}, {"ABC", "1"}, {"Zed"}};
    EXPECT_EQ(queryWalk("USER", "ROUTINE", 1, {}), nodes);
    // A backward step that starts in USER's data and ends in that of %SYS.
    EXPECT_EQ(store().query("USER", "ROUTINE", {"&y"}, -1), (Subscripts{"%srv"}));
    // ^ROUTINE itself has no value, so only the 10 for descendants remains, and in SAMPLES that
    // rests on the percent entries alone. rOBJ has no nodes in this fixture, so the merged view
    // answers 0 for it.
    EXPECT_EQ(store().data("SAMPLES", "ROUTINE", {}), 10);
    EXPECT_EQ(store().data("SAMPLES", "ROUTINE", {"%A"}), 11);
    EXPECT_EQ(store().data("SAMPLES", "ROUTINE", {"ABC"}), 0);
    EXPECT_EQ(store().data("SAMPLES", "rOBJ", {}), 0);
}

TEST_F(RoutineGlobalTest, DescendantsSeeTheMergedGlobal)
{
    // The full list with values must be the same by both routes; the names are then checked
    // against a literal list, so that an error shared by both routes would show.
    const Nodes user = descendantsOf(store(), true, "USER", "ROUTINE", {});
    EXPECT_EQ(user, descendantsOf(store(), false, "USER", "ROUTINE", {}));
    std::vector<Subscripts> names;
    for (const auto& node : user)
        names.push_back(node.first);
    EXPECT_EQ(names,
              (std::vector<Subscripts>{
                  {"!x"}, {"%A"}, {"%A", "1"}, {"%srv"}, {"&y"}, {"ABC"}, {"ABC", "1"}, {"Zed"}}));
    EXPECT_EQ(descendantsOf(store(), true, "SAMPLES", "ROUTINE", {"%A"}), (Nodes{{{"1"}, "%A ;"}}));
}

TEST_F(RoutineGlobalTest, PercentEntriesAreWrittenToSys)
{
    // Writing from USER and reading from SAMPLES or %SYS shows where the entry went. MINE has no
    // percent sign and stays in USER, so SAMPLES does not find it.
    store().set("USER", "ROUTINE", {"%NEW"}, "0,0");
    store().set("USER", "rOBJ", {"%NEW"}, "object");
    store().set("USER", "rOBJ", {"MINE"}, "object");
    EXPECT_EQ(store().get("SAMPLES", "ROUTINE", {"%NEW"}), "0,0");
    EXPECT_EQ(store().get("%SYS", "rOBJ", {"%NEW"}), "object");
    EXPECT_EQ(store().get("SAMPLES", "rOBJ", {"MINE"}), std::nullopt);

    // update follows the same routing as set, and returns the new value that the callback
    // produced.
    EXPECT_EQ(store().update("SAMPLES", "rINC", {"%INC"}, [](auto) { return "x"; }), "x");
    EXPECT_EQ(store().get("%SYS", "rINC", {"%INC"}), "x");

    // Killing one percent entry from SAMPLES reaches %SYS, so USER loses sight of it too. Compare
    // the kill of the whole global in the next test.
    store().kill("SAMPLES", "ROUTINE", {"%NEW"});
    EXPECT_EQ(store().data("USER", "ROUTINE", {"%NEW"}), 0);
}

TEST_F(RoutineGlobalTest, KillingTheWholeGlobalKeepsPercentRoutines)
{
    // Removes USER's own entries !x, &y, ABC and Zed. The percent entries are shared, so a kill
    // without subscripts in one namespace must leave them in %SYS, along with SYSONLY.
    store().kill("USER", "ROUTINE", {});
    EXPECT_EQ(walk("USER", "ROUTINE", 1), (std::vector<std::string>{"%A", "%srv"}));
    EXPECT_EQ(walk("%SYS", "ROUTINE", 1), (std::vector<std::string>{"%A", "%srv", "SYSONLY"}));
}

TEST_F(RoutineGlobalTest, GlobalNamesListRoutineGlobalsSeenThroughSys)
{
    // Neither of the two new globals may appear in SAMPLES: SYSDATA is not a routine global, and
    // rMAC has no percent entry to be seen through the merged view. ROUTINE appears because it has
    // some.
    store().set("%SYS", "SYSDATA", {}, "1");
    store().set("%SYS", "rMAC", {"SYSONLY"}, "1");
    EXPECT_EQ(store().globalNames("SAMPLES"), std::vector<std::string>{"ROUTINE"});
    EXPECT_EQ(store().globalNames("%SYS"),
              (std::vector<std::string>{"ROUTINE", "SYSDATA", "rMAC"}));
}

// Checks two ways of stepping, the store's own and the generic one of the base class, against
// globalNames in four namespaces. The data puts names into different databases, so a step may have
// to choose between several sources.
TEST_F(RoutineGlobalTest, NextGlobalNameStepsThroughTheListedNames)
{
    store().set("%SYS", "SYSDATA", {}, "1");
    store().set("%SYS", "%P", {"1"}, "1");
    store().set("USER", "A", {}, "1");
    store().set("USER", "zz", {"1"}, "1");
    store().set("USER", "mtemp9", {}, "in TEMP");
    store().set("SAMPLES", "M", {"x"}, "1");
    for (const std::string ns : {"USER", "SAMPLES", "TEMP", "%SYS"}) {
        const std::vector<std::string> listed = store().globalNames(ns);
        for (bool seeking : {true, false}) {
            auto next = [&](const std::string& from, int direction) {
                return seeking ? store().nextGlobalName(ns, from, direction)
                               : store().GlobalStore::nextGlobalName(ns, from, direction);
            };
            // The empty string starts and ends both loops. The backward loop inserts at the front,
            // so its result can be compared with the same ascending list.
            std::vector<std::string> forward, backward;
            for (std::string n = next("", 1); !n.empty(); n = next(n, 1))
                forward.push_back(n);
            for (std::string n = next("", -1); !n.empty(); n = next(n, -1))
                backward.insert(backward.begin(), n);
            EXPECT_EQ(forward, listed) << ns << (seeking ? " seeking" : " generic");
            EXPECT_EQ(backward, listed) << ns << (seeking ? " seeking" : " generic");
        }
    }
    // From a name that is not there, and past both ends.
    EXPECT_EQ(store().nextGlobalName("USER", "B", 1), "ROUTINE");
    // USER lists %P, A, ROUTINE and zz. B is not among them but falls between A and ROUTINE, which
    // are the answers backward and forward.
    EXPECT_EQ(store().nextGlobalName("USER", "B", -1), "A");
    EXPECT_EQ(store().nextGlobalName("USER", "zz", 1), "");
    EXPECT_EQ(store().nextGlobalName("USER", "%P", -1), "");
}

TEST_F(StoreTest, NamespacesAreTheDatabasesInOrder)
{
    EXPECT_EQ(store().namespaces(), (std::vector<std::string>{"%SYS", "USER", "TEMP", "SAMPLES"}));
    // Namespace names are matched without regard to case, unlike global names.
    EXPECT_TRUE(store().namespaceExists("user"));
    EXPECT_FALSE(store().namespaceExists("NOPE"));
    // An unknown namespace is an error, not an empty result, for reads as well as for writes and
    // listings.
    EXPECT_THROW(store().get("NOPE", "X", {}), std::invalid_argument);
    EXPECT_THROW(store().set("NOPE", "X", {}, "1"), std::invalid_argument);
    EXPECT_THROW(store().globalNames("NOPE"), std::invalid_argument);

    // The directory "new" does not exist yet, so adding the database has to create it along with
    // the file. The new namespace goes to the end of the list and is usable at once.
    store().addDatabase("NEWDB", m_dir / "new/new.db");
    EXPECT_TRUE(std::filesystem::exists(m_dir / "new/new.db"));
    EXPECT_EQ(store().namespaces().back(), "NEWDB");
    store().set("NEWDB", "N", {"1"}, "v");
    EXPECT_EQ(store().get("newdb", "N", {"1"}), "v");
    EXPECT_EQ(store().databaseFile("NEWDB"), m_dir / "new/new.db");
    // Refused because of the name alone: it differs from NEWDB in case only, and the file is a
    // different one.
    EXPECT_THROW(store().addDatabase("newdb", m_dir / "other.db"), std::invalid_argument);
}

TEST_F(SmallGlobalTest, EverythingSurvivesReopening)
{
    // Stored in another database than ^G, so the check after reopening covers more than one file.
    store().set("USER", "%P", {"1"}, "p");
    reopen();
    EXPECT_EQ(walk("USER", "G", 1), (std::vector<std::string>{"-1", "1", "2", "10", "01", "x"}));
    EXPECT_EQ(store().get("USER", "G", {"x", "1", "2"}), "deep");
    EXPECT_EQ(store().get("SAMPLES", "%P", {"1"}), "p");
}

TEST_F(StoreTest, UpdateIsAtomicAndRollsBackWhenTheCallbackThrows)
{
    // A missing node counts as 0, so the first update gives 1 and the second 2.
    auto increment = [](const std::optional<std::string>& v) {
        return std::to_string((v ? std::stoi(*v) : 0) + 1);
    };
    EXPECT_EQ(store().update("USER", "C", {"n"}, increment), "1");
    EXPECT_EQ(store().update("USER", "C", {"n"}, increment), "2");
    // The callback's exception must reach the caller, and the value written by the previous update
    // must still be there afterwards.
    EXPECT_THROW(store().update("USER", "C", {"n"},
                                [](const std::optional<std::string>&) -> std::string {
                                    throw std::runtime_error("no");
                                }),
                 std::runtime_error);
    EXPECT_EQ(store().get("USER", "C", {"n"}), "2");
    store().set("USER", "C", {"m"}, "after"); // the write lock was given back
    EXPECT_EQ(store().get("USER", "C", {"m"}), "after");
}

TEST(StoreFiles, ForeignOrDamagedFilesAreRefused)
{
    TempDir dir;
    {
        // Makes a valid SQLite file with a table the store does not know, so the refusal has to
        // come from looking at the contents and not just from a failed open.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "foreign.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before the store tries to open it.
    std::ofstream(dir / "text.db") << "this is not a database file at all, not even close\n";

    EXPECT_THROW(SqliteGlobalStore({{"USER", dir / "foreign.db"}}), StorageError);
    EXPECT_THROW(SqliteGlobalStore({{"USER", dir / "text.db"}}), StorageError);
    // The two names differ in case only and so collide, even though the files are different.
    EXPECT_THROW(SqliteGlobalStore({{"A", dir / "a.db"}, {"a", dir / "b.db"}}),
                 std::invalid_argument);

    // A file made by createFile, in a directory that did not exist, is accepted by the store. This
    // is the counterpart of the refusals above.
    Database::createFile(dir / "made/root.db");
    SqliteGlobalStore store({{"MADE", dir / "made/root.db"}});
    store.set("MADE", "X", {}, "1");
    EXPECT_EQ(store.get("MADE", "X", {}), "1");
}

TEST_F(StoreTest, ConcurrentWritersLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 150;
    std::atomic<bool> writing{true};
    // Keeps walking the first level while the writers run, starting over at each end. Its results
    // are not compared; it is there to have reads overlap with writes.
    std::thread reader([&] {
        while (writing) {
            for (std::string s = store().order("USER", "W", {""}, 1); !s.empty();
                 s = store().order("USER", "W", {s}, 1)) {
            }
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        writers.emplace_back([this, t] {
            for (int i = 1; i <= kPerThread; ++i) {
                store().set("USER", "W", {std::to_string(t), std::to_string(i)}, "v");
                // The writers share this one counter, while their set calls go to separate
                // subtrees. If reading and writing back were not one step, two writers could read
                // the same number and one increment would be lost.
                store().update("USER", "W", {}, [](const std::optional<std::string>& v) {
                    return std::to_string((v ? std::stoi(*v) : 0) + 1);
                });
            }
        });
    }
    for (std::thread& w : writers)
        w.join();
    // Cleared after the writers are joined, so the reader runs for the whole time of writing.
    // Without it the reader would loop forever and its join would not return.
    writing = false;
    reader.join();

    // 4 writers with 150 increments each must give exactly 600.
    EXPECT_EQ(store().get("USER", "W", {}), std::to_string(kThreads * kPerThread));
    for (int t = 0; t < kThreads; ++t) {
        std::vector<std::string> subs = walk("USER", "W", 1, {std::to_string(t)});
        EXPECT_EQ(subs.size(), static_cast<std::size_t>(kPerThread)) << "writer " << t;
    }
}

// A forward walk keeps its place between steps; changes made between two steps, just
// ahead of the walk or far from it, are seen by the next step as by a fresh one.
TEST_F(StoreTest, WalkSeesChangesMadeBetweenItsSteps)
{
    for (int i = 1; i <= 9; ++i)
        store().set("USER", "Walk", {std::to_string(i)}, "v");
    struct Change
    {
        const char* after; // the walk stands here when the change is made
        std::function<void(SqliteGlobalStore&)> change;
    };
    // The changes cover an insert and two kills directly ahead, a child that is ahead in key order
    // but not a sibling, and an insert far ahead.
    const Change changes[] = {
        {"2", [](SqliteGlobalStore& s) { s.set("USER", "Walk", {"2.5"}, "new"); }},
        {"3", [](SqliteGlobalStore& s) { s.kill("USER", "Walk", {"4"}); }},
        {"5",
         [](SqliteGlobalStore& s) {
             s.set("USER", "Walk", {"5", "x"}, "child");
         }},
        {"6", [](SqliteGlobalStore& s) { s.set("USER", "Walk", {"99"}, "far"); }},
        {"7", [](SqliteGlobalStore& s) { s.kill("USER", "Walk", {"8"}); }},
    };
    std::vector<std::string> seen;
    for (std::string s = store().order("USER", "Walk", {""}, 1); !s.empty();
         s = store().order("USER", "Walk", {s}, 1)) {
        seen.push_back(s);
        // Runs before the loop asks for the next sibling, so at 2 the node 2.5 exists when order
        // is called from 2.
        for (const Change& c : changes) {
            if (s == c.after)
                c.change(store());
        }
    }
    // 4 and 8 were killed before the walk reached them, 2.5 and 99 were added in time, and the
    // child of 5 does not count as a sibling.
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "2.5", "3", "5", "6", "7", "9", "99"}));
    // $QUERY walks the same way, into the new child.
    EXPECT_EQ(store().query("USER", "Walk", {"5"}, 1), (Subscripts{"5", "x"}));
}

// Another job's changes between two steps of a long walk (one that reads its keys ahead
// in long runs by then) are seen by the next step, as the walking job's own are.
TEST_F(StoreTest, WalkSeesAnotherJobsChangesBetweenItsSteps)
{
    std::vector<std::string> expected;
    for (int i = 1; i <= 300; ++i) {
        store().set("USER", "Walk", {std::to_string(i)}, "v");
        // 251 and 261 are killed while the walk stands one step before them, so they are left out
        // here; 200.5 is added at 200 and belongs between 200 and 201.
        if (i != 251 && i != 261)
            expected.push_back(std::to_string(i));
        if (i == 200)
            expected.push_back("200.5");
    }
    // Joins before it returns, so the change is complete when the walk takes its next step. The
    // test is about a change from another thread, not about a race with one.
    auto byAnotherJob = [](const std::function<void()>& change) {
        std::thread job(change);
        job.join();
    };
    std::vector<std::string> seen;
    for (std::string s = store().order("USER", "Walk", {""}, 1); !s.empty();
         s = store().order("USER", "Walk", {s}, 1)) {
        seen.push_back(s);
        if (s == "200")
            byAnotherJob([&] { store().set("USER", "Walk", {"200.5"}, "new"); });
        if (s == "250")
            byAnotherJob([&] { store().kill("USER", "Walk", {"251"}); });
        // The new child now lies right behind 260 in key order and the old neighbour is gone, so
        // the next sibling is 262.
        if (s == "260")
            byAnotherJob([&] {
                store().set("USER", "Walk", {"260", "x"}, "child");
                store().kill("USER", "Walk", {"261"});
            });
    }
    EXPECT_EQ(seen, expected);
}

// Every step answers what a search of its own would: over a level whose nodes have
// subtrees of their own, under a parent, and in two walks taken in turns.
TEST_F(StoreTest, WalksGiveEverySiblingOnceAcrossSubtreesAndInTurns)
{
    std::vector<std::string> numbers;
    for (int i = 1; i <= 200; ++i) {
        const std::string n = std::to_string(i);
        numbers.push_back(n);
        store().set("USER", "Flat", {n}, "v");
        // Gives 0 to 18 children, so the siblings are unevenly far apart in key order. For 9 the
        // remainder is 2 and there are 6 children.
        for (int j = 1; j <= (i % 7) * 3; ++j)
            store().set("USER", "Deep", {n, std::to_string(j)}, "v");
        // Multiples of 7 get no children and would not exist without this value. That is why the
        // walk below 14 is empty while 14 itself is among the siblings.
        if (i % 7 == 0)
            store().set("USER", "Deep", {n}, "leaf");
    }
    EXPECT_EQ(walk("USER", "Deep", 1), numbers);
    EXPECT_EQ(walk("USER", "Deep", 1, {"9"}),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(walk("USER", "Deep", 1, {"14"}).empty());

    std::vector<std::string> flat, deep;
    std::string f, d;
    // The two walks alternate, so neither may rely on the place the other left behind. Both levels
    // must have the same number of siblings: a walk that ended early would have an empty subscript
    // and start again from the beginning.
    do {
        f = store().order("USER", "Flat", {f}, 1);
        d = store().order("USER", "Deep", {d}, 1);
        if (!f.empty())
            flat.push_back(f);
        if (!d.empty())
            deep.push_back(d);
    } while (!f.empty() || !d.empty());
    EXPECT_EQ(flat, numbers);
    EXPECT_EQ(deep, numbers);

    // A step back to where the walk was earlier.
    EXPECT_EQ(store().order("USER", "Flat", {"150"}, 1), "151");
    // The walk had gone far past this point, so a place kept from earlier steps must not be used
    // for the answer. 3.5 does not exist and still leads to 4.
    EXPECT_EQ(store().order("USER", "Flat", {"3"}, 1), "4");
    EXPECT_EQ(store().order("USER", "Flat", {"3.5"}, 1), "4");
}
