// Variables and their order: $ORDER, $QUERY, $DATA, $NAME, $QLENGTH/$QSUBSCRIPT and
// $INCREMENT over locals and globals alike, with M collation (canonic numbers first in
// numeric order, negative and decimal numbers, then strings), extended references and
// the in-memory store's routing of percent and ^mtemp globals.
#include "EngineFixture.h"

#include "server/engine/Collation.h"

#include <iterator>

namespace oskra::server::test {

namespace {

// Sets the same mixed subscripts under a local and a global root.
const char* fill = "s @r@(1)=1,@r@(2)=2,@r@(10)=10,@r@(1,1)=11,@r@(\"x\")=\"x\","
                   "@r@(-1)=-1,@r@(-1.5)=-1.5,@r@(.5)=.5,@r@(\"1E2\")=\"e\","
                   "@r@(\"01\")=\"z\",@r@(\" \")=\"b\"";

// The parameter is the root's name, held in the local r. Every reference is written @r@(...), so
// one test body runs unchanged over a local and a global tree.
class Collation : public EngineTest, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        // r has to be set first: the fill text names its targets through @r.
        job->setLocal("r", GetParam());
        job->execute(fill);
    }
};

} // namespace

TEST_P(Collation, OrderWalksNumbersThenStrings)
{
    // Starting from "" gives the first subscript, and "" comes back after the last. "01" and "1E2"
    // are not canonic numbers, so they sort among the strings, after 10 and the blank. The node
    // (1,1) does not show, because $ORDER stays on one level.
    EXPECT_EQ(run("s s=\"\" f  s s=$o(@r@(s)) q:s=\"\"  w s,\";\""),
              "-1.5;-1;.5;1;2;10; ;01;1E2;x;");
    EXPECT_EQ(run("s s=\"\" f  s s=$o(@r@(s),-1) q:s=\"\"  w s,\";\""),
              "x;1E2;01; ;10;2;1;.5;-1;-1.5;");
    EXPECT_EQ(value("$o(@r@(1))"), "2");
    EXPECT_EQ(value("$o(@r@(1.5))"), "2"); // from a subscript that is not there
    EXPECT_EQ(value("$o(@r@(\"a\"),-1)"), "1E2");
    // An empty last subscript asks for the first child of node 1, not for the node after it.
    EXPECT_EQ(value("$o(@r@(1,\"\"))"), "1");
    EXPECT_EQ(value("$o(@r@(\"x\"))"), "");
}

TEST_P(Collation, QueryWalksDepthFirst)
{
    std::string root = GetParam();
    std::string q = root[0] == '^' ? root : root;
    std::string expected;
    // A string subscript is quoted in the reference $QUERY returns and a number is not, which lets
    // the result be used again as @n. The child 1,1 follows its parent directly, ahead of 2.
    for (const char* s :
         {"-1.5", "-1", ".5", "1", "1,1", "2", "10", "\" \"", "\"01\"", "\"1E2\"", "\"x\""})
        expected += q + "(" + s + ");";
    EXPECT_EQ(run("s n=r f  s n=$q(@n) q:n=\"\"  w n,\";\""), expected);
    EXPECT_EQ(value("$q(@r@(1))"), q + "(1,1)");
    EXPECT_EQ(value("$q(@r@(1,1),-1)"), q + "(1)");
    // Going backwards from 2 lands on the deepest last node under 1, which is (1,1), and only then
    // on (1) itself.
    EXPECT_EQ(value("$q(@r@(2),-1)"), q + "(1,1)");
    EXPECT_EQ(value("$q(@r@(-1.5),-1)"), "");
}

TEST_P(Collation, DataGetAndIncrement)
{
    // $DATA adds 10 for descendants to 1 for a value: the root has only descendants, node 1 has
    // both, node 2 only a value and node 3 neither.
    EXPECT_EQ(value("$d(@r)"), "10");
    EXPECT_EQ(value("$d(@r@(1))"), "11");
    EXPECT_EQ(value("$d(@r@(2))"), "1");
    EXPECT_EQ(value("$d(@r@(3))"), "0");
    EXPECT_EQ(value("$g(@r@(3),\"none\")"), "none");
    // A missing node counts as 0, and the new value is what $INCREMENT returns: 1, then 1+2.5=3.5,
    // then 3.5-1=2.5.
    EXPECT_EQ(value("$i(@r@(\"cnt\"))"), "1");
    EXPECT_EQ(value("$i(@r@(\"cnt\"),2.5)"), "3.5");
    EXPECT_EQ(value("$i(@r@(\"cnt\"),-1)"), "2.5");
    job->execute("k @r@(1)");
    EXPECT_EQ(value("$d(@r@(1,1))"), "0");
    EXPECT_EQ(value("$o(@r@(.5))"), "2");
}

TEST_P(Collation, WalkSeesChangesMadeDuringIt)
{
    // The kill removes the tree that r names, not r itself. The 40 children under 2 must stay out
    // of the top-level walks below.
    job->execute("k @r f i=1:1:5 s @r@(i)=i f j=1:1:40 s @r@(2,j)=j");
    // removing the node just returned, adding one just ahead, and a deep subtree
    EXPECT_EQ(run("s s=\"\" f  s s=$o(@r@(s)) q:s=\"\"  w s,\";\" k:s=3 @r@(3) s:s=1 @r@(1.5)=0"),
              "1;1.5;2;3;4;5;");
    // Node 3 is already gone from the walk above. Killing 4 while standing on 2 makes 5 the next
    // result.
    EXPECT_EQ(run("s s=\"\" f  s s=$o(@r@(s)) q:s=\"\"  w s,\";\" k:s=2 @r@(4)"), "1;1.5;2;5;");
    EXPECT_EQ(run("s s=\"\" f  s s=$o(@r@(2,s)) q:s>3!(s=\"\")  w s,\";\""), "1;2;3;");
}

// Each TEST_P above runs twice, once with the local root and once with the global one.
INSTANTIATE_TEST_SUITE_P(LocalAndGlobal, Collation, ::testing::Values("loc", "^glo"));

class Variables : public EngineTest
{
};

TEST_F(Variables, NamesAndTheirParts)
{
    EXPECT_EQ(value("$na(a(1,\"x\",2))"), "a(1,\"x\",2)");
    // The second argument caps the number of subscripts kept, so "x" is dropped.
    EXPECT_EQ(value("$na(a(1,\"x\"),1)"), "a(1)");
    // Subscripts are evaluated before the name is built: 1+1 becomes 2, and the quote inside the
    // string is doubled again in the output.
    EXPECT_EQ(value("$na(^a(1+1,\"q\"\"\"))"), "^a(2,\"q\"\"\")");
    EXPECT_EQ(value("$na(^|\"TEMP\"|a(1))"), "^|\"TEMP\"|a(1)");
    EXPECT_EQ(value("$ql(\"a(1,\"\"x\"\")\")"), "2");
    EXPECT_EQ(value("$qs(\"^a(1,\"\"x\"\")\",2)"), "x");
    // Position 0 is the global's name with its caret, -1 the namespace, and a position past the
    // last subscript gives an empty string.
    EXPECT_EQ(value("$qs(\"^a(1,\"\"x\"\")\",0)"), "^a");
    EXPECT_EQ(value("$qs(\"^|\"\"USER\"\"|a(-1)\",1)"), "-1");
    EXPECT_EQ(value("$qs(\"^|\"\"USER\"\"|a(-1)\",-1)"), "USER");
    EXPECT_EQ(value("$qs(\"a(1)\",3)"), "");
}

// A reference whose subscripts name other references, each resolved while the outer one
// is half built: every level must keep its own.
TEST_F(Variables, ReferencesInsideSubscriptsOfReferences)
{
    job->execute("s ^h(1)=\"\",^h(2)=\"\",^g(1)=\"a\",^g(2)=\"b\",^g(3)=\"c\",l(2)=\"x\"");
    // Inside out: the first subscript of ^h is 1, and the one after 1 in ^g is 2.
    EXPECT_EQ(value("$o(^g($o(^h(\"\"))))"), "2");
    // $o(l("")) is 2, nothing follows 2 in ^h, so the outer call searches ^g backwards from "" and
    // finds 3.
    EXPECT_EQ(value("$o(^g($o(^h($o(l(\"\"))))),-1)"), "3");
    // Target and value each resolve a nested reference: ^g(2) receives $o(^g(1)), which is 2.
    job->execute("s ^g($o(^h(1)))=$o(^g($o(^h(\"\"))))");
    EXPECT_EQ(value("^g(2)"), "2");
    job->execute("s l($o(^g($o(^h(1)))))=4");
    EXPECT_EQ(value("l(3)"), "4");
    // Stepping back from 2 in ^h gives 1, so only ^g(1) is killed.
    job->execute("k ^g($o(^h(2),-1))");
    EXPECT_EQ(value("$d(^g(1))_$d(^g(2))_$d(^g(3))"), "011");
}

TEST_F(Variables, ExtendedReferencesUseTheirNamespace)
{
    job->execute("s ^|\"SAMPLES\"|x(1)=5");
    EXPECT_EQ(value("$d(^x)"), "0");
    EXPECT_EQ(value("^|\"SAMPLES\"|x(1)"), "5");
    EXPECT_EQ(value("$o(^|\"SAMPLES\"|x(\"\"))"), "1");
    // The result keeps its namespace prefix; without it, using the text again would read the
    // current namespace's ^x.
    EXPECT_EQ(value("$q(^|\"SAMPLES\"|x)"), "^|\"SAMPLES\"|x(1)");
    job->execute("zn \"samples\"");
    EXPECT_EQ(value("$znspace"), "SAMPLES");
    EXPECT_EQ(value("^x(1)"), "5");
    // the text the routine loader sends
    job->execute("s ^ROUTINE(\"R\",1)=\"R ;\",^ROUTINE(\"R\",2)=\" q\"");
    job->execute("zn \"USER\"");
    EXPECT_EQ(run("s i=0 f  s i=$o(^|\"SAMPLES\"|ROUTINE(\"R\",i)) q:i=\"\"  "
                  "w ^|\"SAMPLES\"|ROUTINE(\"R\",i),!"),
              "R ;\n q\n");
}

TEST_F(Variables, PercentAndTempGlobalsAreSharedByNamespaces)
{
    job->execute("s ^%cfg=1,^mtemp1(1)=2,^own=3");
    job->execute("zn \"SAMPLES\"");
    // ^own was set in USER and is absent here, so it adds nothing to "12".
    EXPECT_EQ(value("$g(^%cfg)_$g(^mtemp1(1))_$g(^own)"), "12");
    EXPECT_EQ(store.get("%SYS", "%cfg", {}), "1");
    EXPECT_EQ(store.get("TEMP", "mtemp1", {"1"}), "2");
    EXPECT_EQ(store.get("USER", "own", {}), "3");
}

TEST_F(Variables, ReferencesFromTheSessionLayer)
{
    job->setReference("^ref(\"a\",1)", "v");
    EXPECT_EQ(value("^ref(\"a\",1)"), "v");
    // The reference and the value travel as locals, so the value needs no quoting inside the
    // command text.
    job->setLocal("%1", "^ref(\"a\",1)");
    job->setLocal("%2", "w");
    job->execute("s @%1=%2");
    EXPECT_EQ(value("^ref(\"a\",1)"), "w");
    // The node holding the value lies below ^ref("a") and goes with it, which leaves ^ref with no
    // data at all.
    job->killReference("^ref(\"a\")");
    EXPECT_EQ(value("$d(^ref)"), "0");
    job->setLocal("name", "^ref");
    EXPECT_EQ(value("$d(@name)#2"), "0");
    EXPECT_EQ(job->getLocal("nothing"), std::nullopt);
    job->killLocal("name");
    EXPECT_EQ(job->getLocal("name"), std::nullopt);
}

TEST(MemoryGlobalStore, OrderAndQueryAtTheEdges)
{
    MemoryGlobalStore store;
    store.set("USER", "g", {}, "root");
    store.set("USER", "g", {"1"}, "a");
    store.set("USER", "g", {"1", "2"}, "b");
    store.set("USER", "g", {"x"}, "c");
    EXPECT_EQ(store.order("USER", "g", {""}, 1), "1");
    EXPECT_EQ(store.order("USER", "g", {""}, -1), "x");
    // order stays on its level and skips {"1","2"}, while query from the same node descends into
    // it.
    EXPECT_EQ(store.order("USER", "g", {"1"}, 1), "x");
    EXPECT_EQ(store.order("USER", "g", {"x"}, -1), "1");
    EXPECT_EQ(store.order("USER", "g", {"1", ""}, 1), "2");
    EXPECT_EQ(store.order("USER", "g", {"1", "2"}, 1), "");
    EXPECT_EQ(store.data("USER", "g", {}), 11);
    EXPECT_EQ(store.data("USER", "g", {"1", "2"}), 1);
    EXPECT_EQ(store.query("USER", "g", {}, 1), (Subscripts{"1"}));
    EXPECT_EQ(store.query("USER", "g", {"1"}, 1), (Subscripts{"1", "2"}));
    EXPECT_EQ(store.query("USER", "g", {"x"}, 1), std::nullopt);
    EXPECT_EQ(store.query("USER", "g", {"x"}, -1), (Subscripts{"1", "2"}));
    EXPECT_EQ(store.query("USER", "g", {"1"}, -1), std::nullopt); // the root is no result
    // Killing {"1"} takes {"1","2"} along; the root's value and "x" remain, so the global is still
    // listed until the root is killed.
    store.kill("USER", "g", {"1"});
    EXPECT_EQ(store.order("USER", "g", {""}, 1), "x");
    EXPECT_EQ(store.globalNames("USER"), (std::vector<std::string>{"g"}));
    store.kill("USER", "g", {});
    EXPECT_TRUE(store.globalNames("USER").empty());
    // For a missing node the callback gets nullopt. It joins text, so "0" and "1" make "01", not
    // 1.
    EXPECT_EQ(
        store.update("USER", "n", {"c"},
                     [](const std::optional<std::string>& old) { return old.value_or("0") + "1"; }),
        "01");
}

} // namespace oskra::server::test

namespace oskra::server::test {

// Calls the comparison directly, without an engine or fixture. The 30-digit entry must still sort
// by value, as a number too long for a 64-bit integer.
TEST(Collation, NumbersByValueThenStringsByBytes)
{
    // each subscript sorts strictly after the one before it
    const char* ordered[] = {"",
                             "-1000",
                             "-99.5",
                             "-10",
                             "-9.75",
                             "-1",
                             "-.5",
                             "-.25",
                             "0",
                             ".25",
                             ".5",
                             "1",
                             "1.05",
                             "1.5",
                             "9",
                             "10",
                             "99.5",
                             "100",
                             "123456789012345678901234567890",
                             " ",
                             "-",
                             "-0",
                             ".",
                             "0.5",
                             "01",
                             "1.",
                             "1.50",
                             "1E2",
                             "A",
                             "a",
                             "ab"};
    // Only neighbours are compared, each in both directions, so a swapped argument order must flip
    // the sign.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_LT(compareSubscripts(ordered[i], ordered[i + 1]), 0)
            << ordered[i] << " < " << ordered[i + 1];
        EXPECT_GT(compareSubscripts(ordered[i + 1], ordered[i]), 0);
    }
    EXPECT_EQ(compareSubscripts("1.5", "1.5"), 0);
    for (const char* canonic : {"0", "-1", ".5", "-.25", "12", "1.05"})
        EXPECT_TRUE(isCanonicNumber(canonic)) << canonic;
    // These forms are strings even where they look numeric: "0.5" sorts after every number,
    // whereas ".5" sorts between .25 and 1.
    for (const char* other : {"", "-0", "01", "1.", "1.50", "0.5", "+1", "1E2", "-", "."})
        EXPECT_FALSE(isCanonicNumber(other)) << other;
}

} // namespace oskra::server::test
