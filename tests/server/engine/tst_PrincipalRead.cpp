// READ of the principal device when a terminal is attached (a console session): what
// the job asks its InputDevice for (line, #n, *x, time-out), what the answers do to the
// variable, $TEST and $ZEOF, the prompt written before the wait, and the clear errors
// without a terminal or with a bad count.
#include "EngineFixture.h"

#include <deque>

using namespace oskra::server;
using namespace oskra::server::test;

namespace {

// Answers READs from a script and records what was asked, and what the job had written
// by then.
class ScriptedTerminal : public InputDevice
{
public:
    explicit ScriptedTerminal(CaptureDevice& output) : m_output(output) {}

    bool interactive() const override { return attached; }
    // The request and the output so far are recorded before the script is looked at, so even a
    // READ that ends in JobHalted shows up in asked. A test that expects no request can therefore
    // check that asked is empty.
    TerminalInput read(const TerminalRead& request, const std::function<bool()>& halted) override
    {
        asked.push_back(request);
        writtenBefore.push_back(m_output.text);
        if (answers.empty() || halted())
            throw JobHalted(); // as the session does when the console went away
        TerminalInput next = answers.front();
        answers.pop_front();
        return next;
    }

    bool attached = true;
    std::deque<TerminalInput> answers;
    std::vector<TerminalRead> asked;
    std::vector<std::string> writtenBefore;

private:
    CaptureDevice& m_output;
};

// Runs a second job, console, beside the fixture's own job. Only console is given the terminal as
// input, so the inherited job serves as the session without one.
class PrincipalRead : public EngineTest
{
protected:
    PrincipalRead() : terminal(device)
    {
        JobOptions o = options();
        o.input = &terminal;
        console = engine.createJob(o);
        console->setPrincipalName("|TRM|");
    }

    std::string runConsole(const std::string& text)
    {
        // Cleared first so that the result, and what the terminal notes in writtenBefore, hold
        // only what this line wrote.
        device.text.clear();
        console->execute(text);
        return device.text;
    }

    // Declared before console so that it is destroyed after it: the job holds a plain pointer to
    // the terminal.
    ScriptedTerminal terminal;
    std::unique_ptr<Job> console;
};

using End = TerminalInput::End;
using Kind = TerminalRead::Kind;

// One READ and its single answer. A count of 0 means that no #n was given, and a timeoutMs of -1
// means a wait without limit, while 0 is a time-out that ends at once.
struct ReadCase
{
    const char* line;
    TerminalInput answer;
    Kind kind;
    long count;
    long timeoutMs;
    const char* output;
};

} // namespace

TEST_F(PrincipalRead, EachFormAsksForWhatItNeedsAndStoresTheAnswer)
{
    // Time-outs reach the terminal in milliseconds: 0.5 becomes 500, and -3 is raised to 0. A
    // timed-out READ still stores what was typed, but *x stores a character code, 65 for "A", or
    // -1 when none came, so "-10" is -1 followed by a $TEST of 0.
    const ReadCase cases[] = {
        {"r x w x", {End::Complete, "abc"}, Kind::Line, 0, -1, "abc"},
        {"r x:2 w $t,\"/\",x", {End::TimedOut, "par"}, Kind::Line, 0, 2000, "0/par"},
        {"r x:0.5 w $t", {End::TimedOut, ""}, Kind::Line, 0, 500, "0"},
        {"r x:-3 w $t", {End::TimedOut, ""}, Kind::Line, 0, 0, "0"},
        {"r x:5 w $t,x", {End::Complete, "typed"}, Kind::Line, 0, 5000, "1typed"},
        {"r x#3 w x", {End::Complete, "abc"}, Kind::Chars, 3, -1, "abc"},
        {"r x#4:1 w $t,x", {End::TimedOut, "ab"}, Kind::Chars, 4, 1000, "0ab"},
        {"r *x w x", {End::Complete, "A"}, Kind::Char, 0, -1, "65"},
        {"r *x:1 w x,$t", {End::TimedOut, ""}, Kind::Char, 0, 1000, "-10"},
        {"r x w $zeof,\"/\",x", {End::EndOfInput, ""}, Kind::Line, 0, -1, "1/"},
        {"r x w $zeof", {End::Complete, "y"}, Kind::Line, 0, -1, "0"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.line);
        terminal.asked.clear();
        // Exactly one answer, so a line that asked twice would end in JobHalted.
        terminal.answers = {c.answer};
        EXPECT_EQ(runConsole(c.line), c.output);
        ASSERT_EQ(terminal.asked.size(), 1u);
        EXPECT_EQ(terminal.asked[0].kind, c.kind);
        EXPECT_EQ(terminal.asked[0].count, c.count);
        EXPECT_EQ(terminal.asked[0].timeoutMs, c.timeoutMs);
    }
}

TEST_F(PrincipalRead, PromptIsWrittenBeforeTheWaitAndLineEndMovesToTheNextLine)
{
    terminal.answers = {{End::Complete, "Ann"}, {End::Complete, "ab"}};
    // The ! and the end of the typed line each move down one, giving $Y 2 and $X 0. Then "0/2/Ann"
    // fills 7 columns, the two characters read by y#2 add 2 and the "/" adds 1, so the last $X is
    // 10. Typed text moves the cursor but is not in the captured output.
    EXPECT_EQ(runConsole("r !,\"Name? \",x w $x,\"/\",$y,\"/\",x r y#2 w \"/\",$x"),
              "\r\nName? 0/2/Ann/10");
    EXPECT_EQ(terminal.writtenBefore[0], "\r\nName? ");
    terminal.answers = {{End::Complete, "z"}};
    // The first ! brings the column back to 0, so ?4 pads with exactly four spaces.
    EXPECT_EQ(runConsole("w ! r ?4,\"P\",#,z"), "\r\n    P\r\f");
}

TEST_F(PrincipalRead, ReadsUntilTheLoopEndsOnAnEmptyLine)
{
    // The empty answer is stored in n and ends the loop before the addition, leaving 1+2=3.
    terminal.answers = {{End::Complete, "1"}, {End::Complete, "2"}, {End::Complete, ""}};
    EXPECT_EQ(runConsole("s t=0 f  r n q:n=\"\"  s t=t+n"), "");
    EXPECT_EQ(console->evaluate("t"), "3");
}

TEST_F(PrincipalRead, WithoutATerminalOrWithABadCountReadFailsClearly)
{
    terminal.attached = false;
    try {
        console->execute("r x");
        FAIL() << "READ without a terminal ran";
    } catch (const MError& e) {
        EXPECT_EQ(e.text(), "<NOTOPEN> *|TRM|");
    }
    EXPECT_TRUE(terminal.asked.empty());
    // An ordinary session's job has no input at all.
    EXPECT_EQ(errorOf("r x"), "<NOTOPEN> *|TCP|");

    terminal.attached = true;
    // The READ that failed above must not have created x.
    EXPECT_EQ(console->evaluate("$d(x)"), "0");
    try {
        console->execute("r x#0");
        FAIL() << "READ x#0 ran";
    } catch (const MError& e) {
        EXPECT_EQ(e.code(), "SYNTAX");
    }
    EXPECT_TRUE(terminal.asked.empty());
}

TEST_F(PrincipalRead, TerminalGoneEndsTheJob)
{
    // The script is empty, so the first READ throws and the WRITE after it is not reached.
    EXPECT_THROW(console->execute("r x w \"never\""), JobHalted);
    EXPECT_EQ(device.text, "");
}

TEST_F(PrincipalRead, PrincipalNameShowsInDeviceVariablesAndJobTable)
{
    EXPECT_EQ(console->evaluate("$p_\"/\"_$i"), "|TRM|/|TRM|");
    const std::string info = "$G(^$J(" + console->evaluate("$j") + "))";
    // Asked from the fixture's job, so the name set on console must be visible to other jobs
    // through ^$J.
    EXPECT_EQ(value("$li(" + info + ",3)"), "|TRM|");
}
