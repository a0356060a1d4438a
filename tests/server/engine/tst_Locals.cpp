// The symbol table's look-up of names: the many names a routine uses, including names that
// land on one place of the table's name cache, keep their own trees through NEW (take and
// put), KILL and by-reference sharing; and the evaluator reads operands in the order M
// gives, even where it reads them in place.
#include "EngineFixture.h"

#include "server/engine/internal/Locals.h"

namespace oskra::server::test {

namespace {

std::string valueOf(const SymbolTable& table, const std::string& name)
{
    const LocalNode* node = table.find(name, {});
    return node && node->value ? node->value->text() : "<undefined>";
}

// Short names of every length and letter mix, so that many share a cache place.
std::vector<std::string> manyNames()
{
    std::vector<std::string> names;
    for (char a = 'a'; a <= 'z'; ++a) {
        names.push_back(std::string(1, a));
        for (char b : {'a', 'm', 'z', '1'}) {
            names.push_back(std::string{a, b});
            names.push_back(std::string{a, b, a});
            names.push_back(std::string{a, 'x', b});
        }
    }
    names.push_back("%");
    names.push_back("%zz");
    return names;
}

} // namespace

TEST(SymbolTable, ManyNamesKeepTheirOwnValues)
{
    SymbolTable table;
    const std::vector<std::string> names = manyNames();
    for (const std::string& n : names)
        table.set(n, {}, n + "!");
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        ASSERT_EQ(valueOf(table, *it), *it + "!");
    for (const std::string& n : names)
        table.set(n, {}, n + "?");
    for (const std::string& n : names)
        ASSERT_EQ(valueOf(table, n), n + "?");
    EXPECT_EQ(valueOf(table, "ax"), "<undefined>");
}

TEST(SymbolTable, NamesTakenAsideKilledAndSharedAreSeenAtOnce)
{
    SymbolTable table;
    table.set("x", {}, "1");
    table.set("y", {"1"}, "y1");
    ASSERT_EQ(valueOf(table, "x"), "1");

    LocalPtr saved = table.take("x"); // NEW x
    EXPECT_EQ(valueOf(table, "x"), "<undefined>");
    table.set("x", {}, "2");
    EXPECT_EQ(valueOf(table, "x"), "2");
    table.put("x", saved); // the frame ends
    EXPECT_EQ(valueOf(table, "x"), "1");

    table.kill("x", {});
    EXPECT_EQ(valueOf(table, "x"), "<undefined>");
    table.set("x", {}, "3");
    EXPECT_EQ(valueOf(table, "x"), "3");

    table.put("z", table.share("y")); // z passed by reference as y
    table.set("z", {"1"}, "changed");
    const LocalNode* viaY = table.find("y", {"1"});
    ASSERT_NE(viaY, nullptr);
    EXPECT_EQ(viaY->value->text(), "changed");
    table.kill("z", {});
    EXPECT_EQ(table.find("y", {"1"}), nullptr);

    table.killAll();
    EXPECT_EQ(valueOf(table, "x"), "<undefined>");
    table.set("x", {}, "4");
    EXPECT_EQ(valueOf(table, "x"), "4");
}

// An integer stored over a value changes that value in place: every name that shares the
// tree sees it, a name without a value is left to the general store, and a long text
// replaced by an integer no longer counts in the job's memory.
TEST(SymbolTable, AnIntegerReplacesAValueWhereItIs)
{
    SymbolTable table;
    table.set("y", {}, "text");
    table.put("z", table.share("y"));
    EXPECT_TRUE(table.replaceWithInteger("z", 0, -7));
    EXPECT_EQ(valueOf(table, "y"), "-7");

    EXPECT_FALSE(table.replaceWithInteger("w", 0, 1));
    EXPECT_EQ(valueOf(table, "w"), "<undefined>");
    table.set("v", {"1"}, "below"); // a tree without a value of its own
    EXPECT_FALSE(table.replaceWithInteger("v", 0, 1));
    EXPECT_EQ(valueOf(table, "v"), "<undefined>");

    table.set("x", {}, "0");
    EXPECT_TRUE(table.replaceWithInteger("x", 0, 0));
    const std::size_t holdingAnInteger = table.bytes();
    table.set("x", {}, std::string(5000, 'x'));
    EXPECT_TRUE(table.replaceWithInteger("x", 0, 12));
    EXPECT_EQ(table.bytes(), holdingAnInteger);
    EXPECT_EQ(valueOf(table, "x"), "12");
}

// Stores of integers, in place or not, read back as M gives them.
TEST_F(EngineTest, IntegerStoresReadBackAsTheyWereMade)
{
    const struct
    {
        const char* code;
        const char* output;
    } cases[] = {
        {"s x=\"abc\" s x=x+1 w x", "1"},
        {"s x=\"2.50\",y=x*2 s x=x\\1 w x,\",\",y", "2,5"},
        {"s i=\"text\" f i=1:1:3 w i", "123"},
        {"s x=1 x \"n x s x=2+3 w x\" w \",\",x", "5,1"},
        {"s x=5 k x s x=x+1", "<UNDEFINED> *x"},
        {"s x=999999999999999999 s x=x+1 w x", "1000000000000000000"},
        {"s x=1,x(1)=2 s x=x+x(1) w x,\",\",x(1),\",\",$d(x)", "3,2,11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string got =
            std::string(c.output).front() == '<' ? errorOf(c.code) : run(c.code);
        EXPECT_EQ(got, c.output);
    }
}

class InPlaceOperands : public EngineTest
{
};

TEST_F(InPlaceOperands, LeftOperandIsReadBeforeTheRightOneChangesIt)
{
    EXPECT_EQ(run("s x=1 w x+$i(x),\",\",x"), "3,2");
    EXPECT_EQ(run("s x=1 w x_$i(x)"), "12");
    EXPECT_EQ(run("s x=5,y=\"x\" w x_@y,\",\",x*x,\",\",x=x"), "55,25,1");
    EXPECT_EQ(run("s x=1 x \"n x s x=2 w x+x\" w \",\",x+x"), "4,2");
    EXPECT_EQ(errorOf("k x w x+1"), "<UNDEFINED> *x");
    EXPECT_EQ(errorOf("k y s x=1 w x_y"), "<UNDEFINED> *y");
}

// $PIECE reads a local subject and delimiter where they are stored only while nothing
// evaluated after them can change them.
TEST_F(InPlaceOperands, PieceCutsWhatItsArgumentsWereBeforeLaterOnesChangedThem)
{
    EXPECT_EQ(run("s x=\"1,2,3\" w $p(x,\",\",$i(x)),\"|\",x"), "2|2");
    EXPECT_EQ(run("s x=\"a;b;c\",d=\";\" w $p(x,d,$i(d)),\"|\",d"), "a|1");
    EXPECT_EQ(run("s x=\"a,b,c\",i=1 w $p(x,\",\",i+1,i+2),$p(x_\",d\",\",\",4),$p(x,\",\")"),
              "b,cda");
    EXPECT_EQ(errorOf("k x w $p(x,\",\",2)"), "<UNDEFINED> *x");
}

} // namespace oskra::server::test
