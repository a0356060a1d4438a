// The compile list's content: lines split at any line end (also one split across two
// writes), a partial line continued by the next write, the 500-line limit dropping the
// oldest 100 at once, and the change each write reports to the list widget.
#include "routineeditor/compile/CompileList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using oskra::routineeditor::CompileList;

namespace {

// The writes go in order into one list. The expected lines carry no line ends, while the text
// joins them with a single LF whatever end arrived, and closes with one only if the last line was
// ended: "a\nb" stays "a\nb".
struct WritesCase
{
    const char* name;
    std::vector<std::string> writes;
    std::vector<std::string> lines;
    std::string text;
};

class CompileListWrites : public ::testing::TestWithParam<WritesCase>
{
};

TEST_P(CompileListWrites, GiveLinesAndText)
{
    CompileList list;
    for (const std::string& write : GetParam().writes)
        list.write(write);
    EXPECT_EQ(list.lines(), GetParam().lines);
    EXPECT_EQ(list.text(), GetParam().text);
}

// A CR ends its line at once, and an LF that opens the next write still belongs to it: "a\r" then
// "\nb\r\n" gives a and b. Only one LF is absorbed, so "a\r", "\n", "\n" gives a and a blank line.
// The names become test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompileListWrites,
    ::testing::Values(WritesCase{"Nothing", {}, {}, ""},
                      WritesCase{"OneLine",
                                 {"Compile routine A.INT\n"},
                                 {"Compile routine A.INT"},
                                 "Compile routine A.INT\n"},
                      WritesCase{"ServerLineEnds",
                                 {" ERROR: 1^A bad\r\n ERROR: 2^A worse\r\n"},
                                 {" ERROR: 1^A bad", " ERROR: 2^A worse"},
                                 " ERROR: 1^A bad\n ERROR: 2^A worse\n"},
                      WritesCase{"PartialLineContinued",
                                 {" ERR", "OR: 1^A", " bad\r\n"},
                                 {" ERROR: 1^A bad"},
                                 " ERROR: 1^A bad\n"},
                      WritesCase{"CrAndLfInTwoWrites", {"a\r", "\nb\r\n"}, {"a", "b"}, "a\nb\n"},
                      WritesCase{"LoneCrEndsALine", {"a\rb\n"}, {"a", "b"}, "a\nb\n"},
                      WritesCase{"LfAfterCrThenAnotherLf", {"a\r", "\n", "\n"}, {"a", ""}, "a\n\n"},
                      WritesCase{
                          "BlankLineSeparates", {"x\n", "\n", "y\n"}, {"x", "", "y"}, "x\n\ny\n"},
                      WritesCase{"UnendedLastLine", {"a\nb"}, {"a", "b"}, "a\nb"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string numbered(int n)
{
    return "line " + std::to_string(n) + "\n";
}

TEST(CompileListTrim, The501stLineRemovesLines1To100)
{
    CompileList list;
    for (int n = 1; n <= 500; ++n)
        list.write(numbered(n));
    ASSERT_EQ(list.lines().size(), 500u);
    EXPECT_EQ(list.lines().front(), "line 1");

    // Indexes count from zero after the trim: 501 lines less 100 leave 401, so the new line is at
    // 400.
    const CompileList::Change change = list.write(numbered(501));
    EXPECT_EQ(change.removedFront, 100);
    EXPECT_EQ(change.firstChanged, 400);
    ASSERT_EQ(list.lines().size(), 401u);
    EXPECT_EQ(list.lines().front(), "line 101");
    EXPECT_EQ(list.lines().back(), "line 501");
    EXPECT_EQ(list.text().substr(0, 9), "line 101\n");
}

TEST(CompileListTrim, OneLongWriteNeverLeavesMoreThan500Lines)
{
    CompileList list;
    std::string many;
    for (int n = 1; n <= 750; ++n)
        many += numbered(n);
    const CompileList::Change change = list.write(many);
    EXPECT_EQ(change.removedFront, 300);
    EXPECT_EQ(change.firstChanged, 0);
    ASSERT_EQ(list.lines().size(), 450u);
    EXPECT_EQ(list.lines().front(), "line 301");
}

TEST(CompileListChange, NamesTheFirstLineTheWidgetMustRewrite)
{
    CompileList list;
    EXPECT_EQ(list.write("a\nb").firstChanged, 0);
    // "b" is continued, so it is rewritten, and "c" is new.
    const CompileList::Change change = list.write("b\nc\n");
    // The list now holds a, bb and c, so the next new line has index 3.
    EXPECT_EQ(change.removedFront, 0);
    EXPECT_EQ(change.firstChanged, 1);
    EXPECT_EQ(list.write("d\n").firstChanged, 3);
}

TEST(CompileListChange, ClearStartsAfresh)
{
    CompileList list;
    list.write("a\r");
    // Clearing must also forget the CR that ended the last write; otherwise the next LF would be
    // absorbed and the blank line lost.
    list.clear();
    list.write("\nb");
    // The LF no longer belongs to a CR of the cleared text.
    EXPECT_EQ(list.lines(), (std::vector<std::string>{"", "b"}));
}

} // namespace
