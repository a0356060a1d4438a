// Label arithmetic: the label of a line, line to label+offset and back, the reference under
// a right click and the label list.
#include "routineeditor/RoutineLabels.h"

#include <gtest/gtest.h>

using namespace oskra::routineeditor;

namespace {

const std::vector<std::string> routine = {
    " ; header comment",   "START ; entry", " s x=1",     " q",
    "%Z1 ; percent label", " w x",          "LBL(a) q a", " q"};

} // namespace

TEST(RoutineLabels, LabelOfALine)
{
    EXPECT_EQ(LabelOf("START ; entry"), "START");
    EXPECT_EQ(LabelOf("%Z1 ; x"), "%Z1");
    EXPECT_EQ(LabelOf("LBL(a) q a"), "LBL");
    EXPECT_EQ(LabelOf(" q"), "");
    EXPECT_EQ(LabelOf(""), "");
}

TEST(RoutineLabels, LineToLabel)
{
    EXPECT_EQ(LineToLabel(routine, 1).label, "");
    EXPECT_EQ(LineToLabel(routine, 1).offset, 1);
    EXPECT_EQ(LineToLabel(routine, 2).label, "START");
    EXPECT_EQ(LineToLabel(routine, 2).offset, 0);
    EXPECT_EQ(LineToLabel(routine, 4).offset, 2);
    EXPECT_EQ(LineToLabel(routine, 6).label, "%Z1");
    EXPECT_EQ(LineToLabel(routine, 6).offset, 1);
    // Past the end the walk stops at the last line.
    EXPECT_EQ(LineToLabel(routine, 50).label, "LBL");
    EXPECT_EQ(LineToLabel(routine, 50).offset, 1);
    // No label before the line: the line number itself.
    const std::vector<std::string> late = {" a", " b", " c", " d", " e", " f", "L7 q"};
    EXPECT_EQ(LineToLabel(late, 5).label, "");
    EXPECT_EQ(LineToLabel(late, 5).offset, 5);
}

TEST(RoutineLabels, LabelToLine)
{
    const struct
    {
        const char* text;
        int index;
    } cases[] = {{"START", 1},  {"START+2", 3}, {" START + 2 ", 3}, {"%Z1+1", 5},
                 {"LBL+5", 11}, {"+1", 0},      {"+12", 11},        {"+0", -1},
                 {"+-2", -1},   {"NOPE", -1},   {"start", -1},      {"START+x", 1},
                 {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(LabelToLine(routine, c.text), c.index) << c.text;
}

TEST(RoutineLabels, ReferenceUnderAClick)
{
    const std::string line = " d LBL+3^ROU, +12 q:x=1  w $$F^Z(1)";
    const auto at = [&](std::string_view piece, int from = 0) {
        return static_cast<int>(line.find(piece, from));
    };
    for (int i = at("LBL"); i < at(","); ++i)
        EXPECT_EQ(LabelReferenceAt(line, i), "LBL+3^ROU") << i;
    EXPECT_EQ(LabelReferenceAt(line, at("+12") + 1), "+12");
    EXPECT_EQ(LabelReferenceAt(line, at("F^Z")), "F^Z");
    EXPECT_EQ(LabelReferenceAt(line, at(",")), "");
    EXPECT_EQ(LabelReferenceAt(line, 0), "");
    EXPECT_EQ(LabelReferenceAt(line, static_cast<int>(line.size())), "");
    // A blank right after a label names nothing.
    EXPECT_EQ(LabelReferenceAt("START q", 5), "");
}

TEST(RoutineLabels, LabelsOfAText)
{
    EXPECT_EQ(LabelsOf(routine), (std::vector<std::string>{"START", "%Z1", "LBL"}));
}
