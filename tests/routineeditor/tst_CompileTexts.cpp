// The lines the editor writes around a compilation, and the windows Compile All takes.
#include "routineeditor/compile/CompileAllSelection.h"
#include "routineeditor/compile/CompileTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oskra::routineeditor;

namespace {

// Pins the exact text of the compile messages, newline included, and then the rule that picks the
// windows of a joint compile. The second part is table driven: each SelectionCase gives a list of
// candidates and the positions CompileAllWindows must return for it. The constants further down
// are the candidates the table combines.
TEST(CompileTexts, AreWrittenAsTheUserSeesThem)
{
    EXPECT_EQ(CompileRoutineLine("", "ABC", "MAC"), "Compile routine ABC.MAC\n");
    EXPECT_EQ(CompileRoutineLine("16.12.26 04:30 ", "ABC", "INT"),
              "16.12.26 04:30 Compile routine ABC.INT\n");
    EXPECT_EQ(CompileRoutineSummary("", "ABC", "INT", false),
              "Errors while compile routine ABC.INT\n");
    EXPECT_EQ(CompileRoutineSummary("D ", "ABC", "INT", true),
              "D Compilation finished successfully.\n");
    // The stamp is passed here without a trailing blank and the header adds one, while the other
    // calls pass a prefix that already ends in its blank.
    EXPECT_EQ(CompileAllHeader("16.12.26 04:30", 3), "16.12.26 04:30 Compile 3 routines\n");
    EXPECT_EQ(CompileAllSummary("", false), "Errors while compile routines.\n");
    EXPECT_EQ(CompileAllSummary("D ", true), "D Compilation finished successfully.\n");
}

struct SelectionCase
{
    const char* name;
    std::vector<CompileCandidate> windows;
    // Positions in windows, in ascending order; empty both when nothing qualifies and when one
    // window stops the whole run.
    std::vector<int> chosen;
};

class CompileAllSelection : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(CompileAllSelection, TakesTheRightWindows)
{
    EXPECT_EQ(CompileAllWindows(GetParam().windows), GetParam().chosen);
}

const CompileCandidate intA{"A", "INT", true, false};
const CompileCandidate macB{"B", "MAC", true, false};
const CompileCandidate incC{"C", "INC", true, false};
const CompileCandidate unnamed{"", "", false, true};
const CompileCandidate modified{"D", "INT", true, true};
// Modified as well, yet passed over because it is not editable, whereas an empty name stops the
// run even with the same two flags.
const CompileCandidate foreign{"E", "INT", false, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, CompileAllSelection,
    ::testing::Values(SelectionCase{"None", {}, {}},
                      SelectionCase{"InOrderWithoutInc", {intA, incC, macB}, {0, 2}},
                      SelectionCase{"OnlyInc", {incC}, {}},
                      SelectionCase{"UnnamedStopsAll", {intA, unnamed, macB}, {}},
                      SelectionCase{"ModifiedStopsAll", {modified, intA}, {}},
                      SelectionCase{"NotEditableIsSkipped", {foreign, intA}, {1}},
                      SelectionCase{"LowerCaseInc", {{"F", "inc", true, false}, intA}, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
