// Commands as a table of command lines and the output they write: FOR in all its forms,
// QUIT, IF/ELSE and $TEST, post-conditions, NEW, KILL, MERGE, XECUTE, WRITE formats with
// $X/$Y, indirection of every kind, HALT, and the errors that end a request.
#include "EngineFixture.h"

#include <chrono>
#include <thread>

namespace oskra::server::test {

namespace {

// Runs M command lines in a job and compares what they write, or the error they raise, with
// literal text. The tables of plain output go through check(), which clears the locals before each
// row, while other tests drive the job directly because they need something to last from one
// request to the next, such as $TEST, $X or the device in use. Globals outlive that clearing, so
// the rows that set one kill it at their end.
struct Case
{
    const char* line;
    const char* output;
};

class Commands : public EngineTest
{
protected:
    void check(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases) {
            // KILL without arguments removes the locals but leaves $TEST, $X and $Y as the
            // previous row left them, so the order of rows can matter.
            job->execute("k");
            EXPECT_EQ(run(c.line), c.output) << c.line;
        }
    }
};

} // namespace

TEST_F(Commands, ForInAllItsForms)
{
    check({
        {"f i=1:2:7 w i", "1357"},
        {"f i=5:-1:3 w i", "543"},
        {"f i=1:1:0 w i", ""},
        {"f i=1,2,\"a\" w i", "12a"},
        {"f i=1:1 q:i>3  w i", "123"},
        {"f i=.5:.25:1 w i,\" \"", ".5 .75 1 "},
        {"f i=1:1:3,7,9:1:10 w i", "1237910"},
        {"s i=0 f  s i=i+1 q:i>3  w i", "123"},
        {"f i=1:1:3 f j=1:1:2 w i*j", "122436"},
        {"f i=1:1:5 s i=i+1 w i", "246"}, // the loop reads the variable back
        {"f i=1:1:3 w i i i=2 q", "12"},  // IF false ends the iteration, QUIT the loop
        {"f i=1:1:3 q:i=2  w i", "1"},
        {"s x(1)=0 f x(1)=1:1:3 w x(1)", "123"},
        {"f i=1:1:3 w i w \"-\"", "1-2-3-"},
    });
}

TEST_F(Commands, ConditionsAndTest)
{
    // The last row depends on the one before it: its IF without arguments reads $TEST, which i 0
    // has just set to 0, so nothing is written.
    check({
        {"i 1 w \"y\"", "y"},
        {"i 0 w \"y\"", ""},
        {"i 1,0 w \"y\"", ""},
        {"i 0 e  w \"n\"", ""}, // ELSE is skipped with the rest of the line
        {"s x=0 w:x \"a\" w:'x \"b\"", "b"},
        {"i 1 w $t", "1"},
        {"i 0", ""},
        {"s x=1 i  w \"t\"", ""},
    });
    // $TEST outlives the request. After i 0 an ELSE in the next request runs; after i 1 it is
    // skipped and an IF without arguments runs.
    job->execute("i 0");
    EXPECT_EQ(run("e  w \"n\""), "n");
    job->execute("i 1");
    EXPECT_EQ(run("e  w \"n\""), "");
    EXPECT_EQ(run("i  w \"t\""), "t");
}

TEST_F(Commands, NewKillMergeXecute)
{
    // Two rows worth tracing: n (a) saves everything except a, so after the XECUTE a stays 3 while
    // b is back at 1, giving 31. The first MERGE copies a(1)=1 and a(1,2)=3 below b(5), which
    // itself has descendants but no value, so $D is 10 and the output 1310.
    check({
        {"s a=1,b=2 k a w $d(a),$d(b)", "01"},
        {"s a=1,b=2,c=3 k (a) w $d(a),$d(b),$d(c)", "100"},
        {"s a(1)=1,a(1,2)=1 k a(1,2) w $d(a(1)),$d(a)", "110"},
        {"s a=1 x \"n a s a=2 w a\" w a", "21"},
        {"s a=1,b=1 x \"n (a) s a=3,b=3\" w a,b", "31"},
        {"s a(1)=1,a(1,2)=3 m b(5)=a w b(5,1),b(5,1,2),$d(b(5))", "1310"},
        {"s ^g(1)=1,^g(2)=2 m ^h=^g w ^h(1),^h(2),$d(^h) k ^g,^h", "1210"},
        {"s a(1)=\"x\" m ^m(\"c\")=a w ^m(\"c\",1) k ^m", "x"},
        {"x \"s q=5 w q\"", "5"},
        {"x \"w 1\",\"w 2\":0,\"w 3\"", "13"},
        {"x \"f i=1:1 q:i>2  w i\" w \"|\"", "12|"},
        {"x \"q\" w \"after\"", "after"},
        // a comment right after a command or its arguments
        {"s x=1;comment w 2", ""},
        {"w 3;comment", "3"},
        {"s x=4 x \"w x\";c", "4"},
        {"i 1 d ;c", ""},
        {"i 1 d; c", ""},
    });
    // The target lies inside the source tree, so the merge is refused instead of copying a tree
    // into itself.
    EXPECT_EQ(errorOf("s a(1)=1 m a(1,2)=a"), "<MERGE> *a(1,2)");
}

TEST_F(Commands, WriteFormatsTrackXAndY)
{
    // ab leaves $X at 2, so ?5 adds three spaces. After the new line d leaves $X at 1, so ?1 adds
    // none, and e brings it to 2, which the next request reads.
    EXPECT_EQ(run("w \"ab\",?5,\"c\",!,\"d\",?1,\"e\""), "ab   c\nde");
    EXPECT_EQ(run("w $x"), "2"); // $X and $Y outlive the request
    EXPECT_EQ(run("w !,\"abc\" w $x"), "\nabc3");
    EXPECT_EQ(run("s $y=0 w !!,$y"), "\n\n2");
    EXPECT_EQ(run("w #,$x,$y"), "\r\f00");
    EXPECT_EQ(run("w *65,*66"), "AB");
    EXPECT_EQ(run("s $x=10 w $x"), "10");
}

TEST_F(Commands, Indirection)
{
    // With z="a(1)", @z@(2) adds a subscript to the reference and gives a(1,2). Where a whole
    // argument is indirect, as in s @x with x="a=5", the string holds the complete argument.
    check({
        {"s x=\"y\",y=3 w @x", "3"},
        {"s y=3 w @\"y+1\"", "4"},
        {"s x=\"y\" s @x=4 w y", "4"},
        {"s z=\"a\" s @z@(1)=9 w a(1)", "9"},
        {"s z=\"a(1)\" s @z@(2)=9 w a(1,2)", "9"},
        {"s x=\"a=5\" s @x w a", "5"},
        {"s x=\"a,b\",a=1,b=1 k @x w $d(a),$d(b)", "00"},
        {"s x=\"\"\"hi\"\",!\" w @x", "hi\n"},
        {"s r=\"^ind(1)\" s @r=5 w ^ind(1),$d(@r) k ^ind", "51"},
        {"s a(1)=1,a(2)=2 s n=\"a\" f  s n=$q(@n) q:n=\"\"  w n,\"=\",@n,\" \"", "a(1)=1 a(2)=2 "},
        {"s v=\"i\" f @v=1:1:2 w i", "12"},
    });
}

TEST_F(Commands, NakedReference)
{
    // ^n(1,2) sets the naked indicator, so ^(2) reads ^n(1,2) again and ^(3) sets ^n(1,3).
    EXPECT_EQ(run("s ^n(1,2)=3 w ^(2),\" \" s ^(3)=4 w ^n(1,3) k ^n"), "3 4");
}

TEST_F(Commands, HaltEndsTheJob)
{
    // H without an argument is HALT and leaves execute() as a JobHalted exception; with an
    // argument it is HANG, so h 0 goes on to the next command.
    EXPECT_THROW(job->execute("w 1 h"), JobHalted);
    EXPECT_EQ(run("h 0 w 2"), "2"); // HANG
}

TEST_F(Commands, RequestHaltStopsALoopFromOutside)
{
    // A request made before any line runs stays pending and ends the next loop.
    job->requestHalt();
    EXPECT_THROW(job->execute("f  s x=1"), JobHalted);
    // Requested while the loop runs, also when its body has no command of its own and so
    // passes no command boundary.
    for (const char* loop : {"f  s x=1", "f ", "f  ", "f i=1:0", "f i=1:1 ", "f i=1,2:0"}) {
        std::unique_ptr<Job> looping = engine.createJob(options());
        std::thread stopper([&] {
            // The delay gives the loop time to start. If the request still comes first, it stays
            // pending as above, so the result is the same.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            looping->requestHalt();
        });
        EXPECT_THROW(looping->execute(loop), JobHalted) << loop;
        // The thread uses looping by reference, so it has to finish before the job is destroyed at
        // the end of the iteration.
        stopper.join();
    }
}

TEST_F(Commands, ErrorsCarryTheirCodeAndName)
{
    // In this table output holds the error text; what follows the * is the name or reference
    // concerned. The last <MAXSTRING> row shows that concatenation is checked too: 20000
    // characters are accepted, 40000 are not.
    const Case cases[] = {
        {"w ^(1)", "<NAKED>"},
        {"w y", "<UNDEFINED> *y"},
        {"w y(1,\"a\")", "<UNDEFINED> *y(1,\"a\")"},
        {"w ^nope(2)", "<UNDEFINED> *^nope(2)"},
        {"w 1_", "<SYNTAX>"},
        {"w (1", "<SYNTAX>"},
        {"zz 1", "<COMMAND> *zz"},
        {"w $zzz(1)", "<FUNCTION> *$ZZZ"},
        {"w $v(\"none\")", "<FUNCTION> *$VIEW(\"none\")"},
        {"s x=\"\" s a(x)=1", "<SUBSCRIPT> *a(\"\")"},
        {"w $o(a)", "<SUBSCRIPT> *a"},
        {"w $$foo^bar", "<NOROUTINE> *foo^bar"},
        {"d ^nothere", "<NOROUTINE> *^nothere"},
        {"d nolabel", "<NOLINE> *nolabel"},
        {"w 1E400", "<MAXNUMBER>"},
        {"s x=$j(\"\",32001)", "<MAXSTRING>"},
        {"s x=$j(\"\",20000) s y=x_x", "<MAXSTRING>"},
        {"zn \"nope\"", "<NAMESPACE> *nope"},
        {"w ^|\"nope\"|x", "<NAMESPACE> *nope"},
        {"s ^$J(1)=2", "<PROTECT> *^$J(1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.line), c.output) << c.line;
    // the job survives its errors
    EXPECT_EQ(run("w \"alive\""), "alive");
}

TEST_F(Commands, ParsedLinesAreReusedWithFreshValues)
{
    // The text of the line stays the same while n changes, so a value kept from the first run
    // would show as 0 instead of 2 and 4.
    for (int i = 0; i < 3; ++i) {
        job->setLocal("n", std::to_string(i));
        EXPECT_EQ(run("w n*2"), std::to_string(i * 2));
    }
}

TEST_F(Commands, NewEndsWithTheRequest)
{
    job->setLocal("a", "1");
    EXPECT_EQ(run("n a s a=2 w a"), "2");
    EXPECT_EQ(job->getLocal("a"), "1");
}

} // namespace oskra::server::test

namespace oskra::server::test {

namespace {

// A device of fixed lines that records what is written to it.
class LinesDevice : public MDevice
{
public:
    // The device only borrows written, so the string has to outlive it.
    LinesDevice(std::vector<std::string> lines, std::string* written)
        : m_lines(std::move(lines)), m_written(written)
    {
    }
    void write(std::string_view bytes) override { m_written->append(bytes); }
    std::optional<std::string> readLine() override
    {
        // No value means end of input; the test below sees it as a $ZEOF other than 0.
        if (m_next >= m_lines.size())
            return std::nullopt;
        return m_lines[m_next++];
    }

private:
    std::vector<std::string> m_lines;
    std::size_t m_next = 0;
    std::string* m_written;
};

} // namespace

TEST_F(Commands, DevicesOpenUseReadAndClose)
{
    std::string written;
    engine.registerDeviceType(
        "|MEM|", [&](Job&, const std::string& name, const std::vector<std::string>&) {
            // A null device makes the OPEN fail: with a timeout $TEST becomes 0 and the ELSE runs,
            // without one the job raises <NOTOPEN>.
            if (name == "|MEM|busy")
                return std::unique_ptr<MDevice>();
            return std::unique_ptr<MDevice>(
                std::make_unique<LinesDevice>(std::vector<std::string>{"one", "two"}, &written));
        });
    // the log reader's sequence of requests
    job->execute("s filedev=\"|MEM|log\" s failed=0 o filedev::1 e  s failed=1");
    EXPECT_EQ(job->getLocal("failed"), "0");
    std::string lines;
    // Two reads return lines and the third meets the end; the limit of five keeps a missing end of
    // file from looping forever.
    for (int i = 0; i < 5; ++i) {
        job->execute("u filedev r line s eof=$zeof");
        if (job->getLocal("eof") != "0")
            break;
        lines += *job->getLocal("line") + ";";
    }
    EXPECT_EQ(lines, "one;two;");
    // The USE from the loop still holds in this request, so $IO is written to the registered
    // device and run() sees nothing.
    EXPECT_EQ(run("w $io"), ""); // output goes to the device in use
    EXPECT_EQ(written, "|MEM|log");
    job->execute("c filedev");
    EXPECT_EQ(run("w $io"), "|TCP|");
    job->execute("s failed=0 o \"|MEM|busy\"::1 e  s failed=1");
    EXPECT_EQ(job->getLocal("failed"), "1");
    EXPECT_EQ(errorOf("o \"|MEM|busy\""), "<NOTOPEN> *|MEM|busy");
    EXPECT_EQ(errorOf("o \"|NONE|x\""), "<NOTOPEN> *|NONE|x");
    EXPECT_EQ(errorOf("u \"|MEM|log\""), "<NOTOPEN> *|MEM|log");
}

} // namespace oskra::server::test
