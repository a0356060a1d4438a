/*
 * Splits place strings such as LOOP+1^|"TEST"|ABC into the text before the caret, the quoted
 * namespace between bars and the routine name, and picks one place out of a stack of them.
 * Failures print the input place, so a bad table row can be told apart.
 */
#include "debugger/SourcePlace.h"

#include <gtest/gtest.h>

#include <vector>

using namespace oskra::debugger;

TEST(SourcePlaceTest, SplitsLabelNamespaceAndRoutine)
{
    struct Case
    {
        const char* place;
        const char* label;
        const char* nameSpace;
        const char* routine;
    };
    const Case cases[] = {
        {"START+3^ABC", "START+3", "", "ABC"},
        {"START^ABC", "START", "", "ABC"},
        {"+2^%ZU", "+2", "", "%ZU"},
        {"LOOP+1^|\"TEST\"|ABC", "LOOP+1", "TEST", "ABC"},
        {"^|\"SAMPLES\"|X1", "", "SAMPLES", "X1"},
        {"@", "@", "", ""},
    };
    for (const Case& c : cases) {
        const SourcePlace place = ParseSourcePlace(c.place);
        EXPECT_EQ(place.LabelPart, c.label) << c.place;
        EXPECT_EQ(place.NameSpace, c.nameSpace) << c.place;
        EXPECT_EQ(place.Routine, c.routine) << c.place;
    }
}

TEST(SourcePlaceTest, CurrentPlaceIsTheInnermostRoutineFrame)
{
    // The trailing "@" names no routine, so the search falls back to the last entry that does.
    EXPECT_EQ(CurrentPlaceOf(std::vector<std::string>{"A^R", "B+1^R", "@"}, 3), "B+1^R");
    EXPECT_EQ(CurrentPlaceOf(std::vector<std::string>{"@", "@"}, 2), "");
    EXPECT_EQ(CurrentPlaceOf(std::vector<std::string>{}, 0), "");
}
