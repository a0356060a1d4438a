// The lines Go to Line understands, and every other line naming nothing: the two shapes
// of the compile list as the server writes them, and the search list's "File" lines.
#include "routineeditor/compile/ListLineTarget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using oskra::routineeditor::CompileLineTarget;
using oskra::routineeditor::ListLineTarget;
using oskra::routineeditor::SearchLineTarget;

namespace {

// Feeds single output lines to two parsers and compares the routine, type and line number they
// extract. CompileLineTarget is tried with compiler output and SearchLineTarget with search
// results, each through its own fixture and table of LineCase entries. The expected value is an
// optional, so a rejected line is checked by the same comparison as a recognised one.
struct LineCase
{
    // Becomes part of the test's name, so it must be unique within its table and free of blanks
    // and punctuation.
    const char* name;
    std::string line;
    std::optional<ListLineTarget> target;
};

class CompileLines : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(CompileLines, NameTheirTarget)
{
    EXPECT_EQ(CompileLineTarget(GetParam().line), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompileLines,
    ::testing::Values(
        LineCase{"ErrorOffsetPlusOne", " ERROR: 12^ABC message", ListLineTarget{"ABC", "INT", 13}},
        LineCase{"ErrorMessageWithColons", " ERROR: 3^%ZZ unexpected text at column 4:  s x=1:2",
                 ListLineTarget{"%ZZ", "INT", 4}},
        LineCase{"ErrorFirstLine", " ERROR: 0^A <NOROUTINE> no source for ^A in SAMPLES",
                 ListLineTarget{"A", "INT", 1}},
        LineCase{"ErrorOffsetNotANumber", " ERROR: x^ABC oops", ListLineTarget{"ABC", "INT", 1}},
        LineCase{"MacroError", " MACRO ERROR: in MYMAC.MAC line 7, unknown directive #foo",
                 ListLineTarget{"MYMAC", "MAC", 7}},
        LineCase{"MacroErrorInInclude", " MACRO ERROR: in DEFS.INC line 2, bad #define",
                 ListLineTarget{"DEFS", "INC", 2}},
        LineCase{"MacroErrorWholeRoutine", " MACRO ERROR: in NOPE.MAC line 0, routine missing",
                 ListLineTarget{"NOPE", "MAC", 0}},
        LineCase{"SummaryLine", "Errors while compile routine ABC.INT", std::nullopt},
        LineCase{"HeaderLine", "Compile routine ABC.INT", std::nullopt},
        LineCase{"ErrorWithoutLeadingBlank", "ERROR: 12^ABC message", std::nullopt},
        LineCase{"Warning", " WARNING: ^ABC compiles to more than 32767", std::nullopt},
        LineCase{"ErrorWithoutRoutine", " ERROR: 12 message", std::nullopt},
        LineCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A separate fixture keeps the tables apart, because googletest runs a fixture's TEST_P with the
// cases of every suite instantiated for it.
class SearchLines : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(SearchLines, NameTheirTarget)
{
    EXPECT_EQ(SearchLineTarget(GetParam().line), GetParam().target);
}

// Blanks around the line are ignored. The first word must be exactly File, so Filed is rejected,
// and colons or dots in the text after the line number do not disturb the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchLines,
    ::testing::Values(LineCase{"FileLine", "File ABC.MAC, line 5: s x=1",
                               ListLineTarget{"ABC", "MAC", 5}},
                      LineCase{"TextWithColonsAndDots", "File %Z1.INT, line 12:  w \"a.b, c: d\"",
                               ListLineTarget{"%Z1", "INT", 12}},
                      LineCase{"SurroundingBlanks", "   File X.INC, line 1: ;x   ",
                               ListLineTarget{"X", "INC", 1}},
                      LineCase{"CompileShape", " ERROR: 12^ABC message", std::nullopt},
                      LineCase{"Counters", "Found 3 lines in 2 routines", std::nullopt},
                      LineCase{"NotFound", "Not found.", std::nullopt},
                      LineCase{"Filed", "Filed ABC.INT, line 2: x", std::nullopt},
                      LineCase{"Blank", "    ", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
