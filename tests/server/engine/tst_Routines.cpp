// DO and $$ of server routines written in C++ (registered natives, by-value and
// by-reference arguments) and of routines whose source lines are stored in ^ROUTINE:
// labels, formal lists, dot blocks, QUIT values, NEW, GOTO, error places, $VIEW services
// and registered Z functions.
#include "EngineFixture.h"

namespace oskra::server::test {

namespace {

class Routines : public EngineTest
{
protected:
    void store(const std::string& name, const std::vector<std::string>& lines)
    {
        storeRoutine(name, lines);
    }
};

} // namespace

TEST_F(Routines, NativeRoutinesTakeValuesAndReferences)
{
    std::vector<std::string> streamed;
    engine.registerNative("%srv", "wo", [&](Job&, std::vector<NativeArg>& args) {
        streamed.push_back(args.at(0).value);
        return std::optional<std::string>();
    });
    engine.registerNative("%T", "twice", [](Job& j, std::vector<NativeArg>& args) {
        if (!args.at(0).byRefName.empty())
            j.setReference(args[0].byRefName, args[0].value + args[0].value);
        return std::optional<std::string>(std::to_string(args.size()) +
                                          (args.size() > 1 && !args[1].present ? "-" : "+"));
    });
    job->execute("s n=\"\" f i=1:1:3 d wo^%srv(i*i)");
    EXPECT_EQ(streamed, (std::vector<std::string>{"1", "4", "9"}));
    job->execute("d wo^%srv(\"\")");
    EXPECT_EQ(streamed.back(), "");
    job->execute("f i=9:1:10 d wo^%srv(i)"); // a loop counter, held as an integer
    EXPECT_EQ(streamed.back(), "10");
    EXPECT_EQ(run("s v=\"ab\" d twice^%T(.v) w v"), "abab");
    EXPECT_EQ(value("$$twice^%T(1,,3)"), "3-");
    EXPECT_EQ(errorOf("d other^%srv"), "<NOROUTINE> *other^%srv");
}

TEST_F(Routines, StoredRoutinesRunWithLabelsFormalsAndBlocks)
{
    store("T", {"T ; test routine",
                " w \"top\" q",
                "add(a,b) q a+b",
                "inc(x) s x=x+1 q",
                "blk i 1 d",
                " . w \"in\" s y=1",
                " . q",
                " . w \"never\"",
                " w \"after\" q",
                "fact(n) q:n<2 1 q n*$$fact(n-1)",
                "loop f i=1:1:5 q:i>3  w i",
                " w \"done\" q",
                "g1 g g2",
                " w \"no\"",
                "g2 w \"g2\" q",
                "nw n a s a=2 w a q",
                "t1 i 0",
                " d",
                " . i 1",
                " w $t q",
                "t2 i 1 q",
                "t3 i 0",
                " d t2 w $t q",
                "opt(a,b) q $d(a)_$d(b)",
                "x q $$add(1,2)_$t(1)",
                "cat(a) q a_\"/\"_(a+0)"});
    EXPECT_EQ(run("d ^T"), "top");
    EXPECT_EQ(value("$$add^T(2,3)"), "5");
    // A local passed on keeps its text and its number alike, whichever form it is held in.
    job->execute("s c=0 f i=1:1:3 s c=$$add^T(c,i)");
    EXPECT_EQ(value("c"), "6");
    EXPECT_EQ(run("s t=\"01\",n=2+3 w $$cat^T(t),\",\",$$cat^T(n)"), "01/1,5/5");
    EXPECT_EQ(run("s v=5 d inc^T(.v) w v"), "6");
    EXPECT_EQ(run("d blk^T"), "inafter");
    EXPECT_EQ(value("$$fact^T(10)"), "3628800");
    EXPECT_EQ(run("d loop^T"), "123done");
    EXPECT_EQ(run("d g1^T"), "g2");
    EXPECT_EQ(run("s a=1 d nw^T w a"), "21");
    EXPECT_EQ(run("d t1^T"), "0"); // an argumentless DO restores $TEST
    EXPECT_EQ(run("d t3^T"), "1"); // DO of a label does not
    EXPECT_EQ(value("$$opt^T(1)"), "10");
    EXPECT_EQ(value("$$opt^T(,1)"), "01");
    EXPECT_EQ(run("s r=\"T\" d @(\"blk^\"_r)"), "inafter");
    EXPECT_EQ(run("d blk^@r"), "inafter");
    EXPECT_EQ(run("d add^T(1,2)"), "");
}

TEST_F(Routines, ErrorsNameTheirPlace)
{
    store("E", {"E ;", "err w undefinedvar q", " q", "two s x=1", " w nothere q", "bad s (x=1",
                "noval q", "argsx q 1"});
    EXPECT_EQ(errorOf("d err^E"), "<UNDEFINED>err^E *undefinedvar");
    EXPECT_EQ(errorOf("d two^E"), "<UNDEFINED>two+1^E *nothere");
    EXPECT_EQ(errorOf("d bad^E"), "<SYNTAX>bad^E");
    EXPECT_EQ(errorOf("w $$noval^E"), "<QUIT> *no value");
    EXPECT_EQ(errorOf("d argsx^E(1)"), "<PARAMETER> *argsx^E");
    EXPECT_EQ(errorOf("d missing^E"), "<NOLINE> *missing^E");
    EXPECT_EQ(errorOf("w $$add^E(1,2)"), "<NOLINE> *add^E");
}

TEST_F(Routines, EditedRoutinesAreParsedAgain)
{
    store("C", {"C w 1 q"});
    EXPECT_EQ(run("d ^C"), "1");
    store("C", {"C w 2 q"});
    EXPECT_EQ(run("d ^C"), "2");
}

// A call site is resolved once and then reused: it must still follow every change of
// what it names.
TEST_F(Routines, CallSitesFollowWhatTheyName)
{
    // The same command text (one parsed line) before and after the label moved.
    store("M", {"M ;", "a q 1"});
    EXPECT_EQ(run("f i=1:1:2 w $$a^M"), "11");
    store("M", {"M ;", " ;", "a q 2"});
    EXPECT_EQ(run("f i=1:1:2 w $$a^M"), "22");

    // One XECUTE text calling a label alone goes to the label of whichever routine runs it.
    store("A", {"A ;", "go x \"d lab\" q", "lab w \"A\" q"});
    store("B", {"B ;", "go x \"d lab\" q", "lab w \"B\" q"});
    EXPECT_EQ(run("d go^A,go^B,go^A"), "ABA");

    // A routine registered in the server takes over from a stored one of its name.
    store("N", {"N ;", "f q \"stored\""});
    EXPECT_EQ(value("$$f^N"), "stored");
    engine.registerNative("N", "f", [](Job&, std::vector<NativeArg>&) {
        return std::optional<std::string>("native");
    });
    EXPECT_EQ(value("$$f^N"), "native");
}

TEST_F(Routines, QuitValuesKeepTheirTextAndTheirNumber)
{
    store("V", {"V ;", "z q \"007\"", "n q 2*3", "f q 1.5+1", "kid(a) s:a a(1)=1 q $d(a(1))",
                "opt(a,b) q $d(b)"});
    EXPECT_EQ(run("s x=$$z^V w x,\",\",x+1,\",\",$$z^V+1"), "007,8,8");
    EXPECT_EQ(run("s a(1)=$$z^V,(b,c)=$$z^V w a(1),b,c"), "007007007");
    EXPECT_EQ(run("s y=$$n^V w y,\",\",$l(y)"), "6,1");
    EXPECT_EQ(value("$$f^V"), "2.5");
    // A formal's variable is fresh in every call, whatever the call before left in it.
    EXPECT_EQ(run("w $$kid^V(1),$$kid^V(0),$$opt^V(1,2),$$opt^V(1)"), "1010");
}

TEST_F(Routines, ViewServicesAndZFunctions)
{
    engine.registerView("db", [](Job&, const std::vector<std::string>& args) {
        return args.size() == 1 && args[0] == "15" ? std::string("%SYS*USER") : std::string();
    });
    engine.registerFunction("ZDLL", [](Job&, const std::vector<std::string>& args) {
        return args.at(0) + ":" + args.at(1);
    });
    EXPECT_EQ(value("$tr($v(\"db\",15),\"*\",\",\")"), "%SYS,USER");
    EXPECT_EQ(value("$zdll(\"load\",\"lib\")"), "load:lib");
    EXPECT_EQ(value("$ZDLL(\"unload\",\"x\")"), "unload:x");
}

} // namespace oskra::server::test
