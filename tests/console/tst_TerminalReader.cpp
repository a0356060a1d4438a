// The console's terminal reader over a pipe (a script piped in): line ends, counts,
// single characters, time-outs with what was typed so far, the end of the input, and
// that nothing beyond the answer is consumed.
#include "console/TerminalReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace oskra::console;
using oskra::protocol::ConsoleAnswer;
using oskra::protocol::ConsoleRead;

namespace {

class Pipe
{
public:
    Pipe() { EXPECT_EQ(::pipe(m_fds), 0); }
    ~Pipe()
    {
        ::close(m_fds[0]);
        closeWriter();
    }
    void write(const std::string& bytes)
    {
        ASSERT_EQ(::write(m_fds[1], bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    void closeWriter()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        m_fds[1] = -1;
    }
    int reader() const { return m_fds[0]; }

private:
    int m_fds[2] = {-1, -1};
};

} // namespace

TEST(TerminalReader, ReadsWhatEachKindAsksForAndNoMore)
{
    Pipe pipe;
    pipe.write("first\r\nsecond\nabcdeXrest");
    TerminalReader reader(pipe.reader());
    auto line = reader.read({});
    EXPECT_EQ(line.end, ConsoleAnswer::End::Complete);
    EXPECT_EQ(line.text, "first");
    EXPECT_EQ(reader.read({}).text, "second");
    EXPECT_EQ(reader.read({ConsoleRead::Kind::Chars, 3, -1}).text, "abc");
    // Fewer characters than the count and no line end: only the time-out ends the read.
    auto rest = reader.read({ConsoleRead::Kind::Chars, 10, 100});
    EXPECT_EQ(rest.end, ConsoleAnswer::End::TimedOut);
    EXPECT_EQ(rest.text, "deXrest");
}

TEST(TerminalReader, TimeOutKeepsWhatWasTypedAndEndOfInputIsReported)
{
    Pipe pipe;
    pipe.write("ab");
    TerminalReader reader(pipe.reader());
    auto partial = reader.read({ConsoleRead::Kind::Line, 0, 100});
    EXPECT_EQ(partial.end, ConsoleAnswer::End::TimedOut);
    EXPECT_EQ(partial.text, "ab");
    pipe.write("Z");
    auto one = reader.read({ConsoleRead::Kind::Char, 0, 100});
    EXPECT_EQ(one.end, ConsoleAnswer::End::Complete);
    EXPECT_EQ(one.text, "Z");
    pipe.write("last");
    pipe.closeWriter();
    auto last = reader.read({});
    EXPECT_EQ(last.end, ConsoleAnswer::End::Complete); // a last line without its line end
    EXPECT_EQ(last.text, "last");
    EXPECT_EQ(reader.read({}).end, ConsoleAnswer::End::EndOfInput);
}
