// The cap on a job's locals: the symbol table's running estimate of its memory comes back
// to where it started however the nodes go (KILL, NEW undone, a shared tree dropped), a
// SET past the cap changes nothing, and in a job it is <STORE>, which a trap can catch
// and after which the job, its locals killed, goes on.
#include "EngineFixture.h"

#include "server/engine/internal/Locals.h"

#include <functional>

namespace oskra::server::test {

namespace {

const std::string longValue(5000, 'v');

struct MeterCase
{
    const char* name;
    std::function<void(SymbolTable&)> fillAndFree;
};

} // namespace

TEST(LocalsMeter, ComesBackToNothingWhateverFreesTheNodes)
{
    const MeterCase cases[] = {
        {"kill of each name",
         [](SymbolTable& t) {
             t.set("x", {"1", "2"}, longValue);
             t.set("x", {"1"}, "a");
             t.set("y", {}, longValue);
             t.kill("x", {});
             t.kill("y", {});
         }},
        {"kill of a subtree, then of the rest",
         [](SymbolTable& t) {
             t.set("x", {"1", "2", "3"}, longValue);
             t.set("x", {"1", "9"}, longValue);
             t.set("x", {"2"}, "b");
             t.kill("x", {"1", "2"});
             EXPECT_GT(t.bytes(), longValue.size());
             t.kill("x", {"1"});
             t.kill("x", {"2"});
         }},
        {"values overwritten longer and shorter",
         [](SymbolTable& t) {
             t.set("x", {"k"}, "short");
             t.set("x", {"k"}, longValue);
             t.set("x", {"k"}, "s");
             t.kill("x", {"k"});
         }},
        {"NEW undone at the end of a frame",
         [](SymbolTable& t) {
             t.set("x", {"1"}, longValue);
             LocalPtr aside = t.take("x");
             t.set("x", {"2"}, longValue);
             EXPECT_GT(t.bytes(), 2 * longValue.size()); // the tree put aside still counts
             t.put("x", std::move(aside));
             t.killAll();
         }},
        {"plain values dropped at the end of frames and taken up again",
         [](SymbolTable& t) {
             for (int call = 0; call < 3; ++call) {
                 LocalPtr aside = t.take("a");
                 t.set("a", {}, longValue);
                 EXPECT_GT(t.bytes(), longValue.size());
                 t.put("a", std::move(aside));
             }
         }},
        {"tree shared by reference, dropped by both names",
         [](SymbolTable& t) {
             t.set("y", {"1"}, longValue);
             t.put("z", t.share("y"));
             t.set("z", {"2"}, longValue);
             t.kill("y", {});
             EXPECT_EQ(t.find("z", {"2"}), nullptr);
             t.set("z", {"3"}, longValue);
             t.killAll();
         }},
    };
    for (const MeterCase& c : cases) {
        SCOPED_TRACE(c.name);
        SymbolTable table;
        c.fillAndFree(table);
        EXPECT_EQ(table.bytes(), 0u);
    }
}

TEST(LocalsMeter, ASetPastTheLimitChangesNothing)
{
    SymbolTable table;
    table.set("x", {"1"}, longValue);
    const std::size_t limit = table.bytes() + 1000;

    EXPECT_FALSE(table.set("x", {"2"}, longValue, 0, limit));
    EXPECT_FALSE(table.set("y", {}, longValue, 0, limit));
    EXPECT_EQ(table.find("x", {"2"}), nullptr);
    EXPECT_EQ(table.find("y", {}), nullptr);
    EXPECT_LE(table.bytes(), limit - 1000);

    // What does not grow is never refused: a shorter value, the same node again.
    EXPECT_TRUE(table.set("x", {"1"}, "short", 0, table.bytes()));
    EXPECT_TRUE(table.set("x", {"1"}, "short", 0, table.bytes()));
    EXPECT_EQ(table.find("x", {"1"})->value->text(), "short");
    EXPECT_TRUE(table.set("x", {"2"}, longValue, 0, limit));

    // The same for a variable without subscripts that already has a value.
    EXPECT_TRUE(table.set("z", {}, "short"));
    EXPECT_FALSE(table.set("z", {}, longValue, 0, table.bytes() + 1000));
    EXPECT_EQ(table.find("z", {})->value->text(), "short");
    EXPECT_TRUE(table.set("z", {}, "tiny", 0, table.bytes()));
    EXPECT_EQ(table.find("z", {})->value->text(), "tiny");
}

class LocalsLimit : public EngineTest
{
protected:
    LocalsLimit() { engine.setLocalsLimit(std::size_t{1} << 20); }
};

TEST_F(LocalsLimit, GrowingPastItIsStoreNamingTheVariable)
{
    EXPECT_EQ(errorOf("f i=1:1 s x(i)=$j(i,200)"), "<STORE> *x");
    EXPECT_EQ(errorOf("f i=1:1 s @(\"y\"_i)=$j(i,200)").substr(0, 10), "<STORE> *y");
    EXPECT_EQ(value("$d(x(1))"), "1"); // what was set before stays
    storeRoutine("GROW", {"GROW n x f i=1:1 s x(i)=$j(i,200)", " q"});
    EXPECT_EQ(errorOf("k  d ^GROW"), "<STORE>GROW^GROW *x");
    // Each call's copy of its argument counts, the callers' put aside by NEW as well.
    storeRoutine("BIG", {"big(s,n) q $s(n:$$big(s,n-1),1:0)"});
    EXPECT_EQ(errorOf("k  s y=$$big^BIG($j(1,30000),60)"), "<STORE>big^BIG *s");
}

TEST_F(LocalsLimit, ATrapCatchesItAndTheJobGoesOnAfterAKill)
{
    EXPECT_EQ(run("n $et s $et=\"k x w $ec s $ec=\"\"\"\"\" f i=1:1 s x(i)=$j(i,200)"), ",ZSTORE,");
    EXPECT_EQ(run("f i=1:1:2000 s x(i)=$j(i,200)"), "");
    EXPECT_EQ(run("k x s x=1 w x"), "1");
}

} // namespace oskra::server::test
