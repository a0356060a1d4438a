// The storage contract's rules: type globals and suffixes, routine names, the header and
// the lines a save writes and a read gives back, stamps, and which window is which.
#include "routineeditor/RoutineStorage.h"

#include <gtest/gtest.h>

using namespace oskra::routineeditor;

// Calls the storage rules one at a time with literal input, without a fixture or a server. Rules
// with many input shapes go through a table of cases whose input is printed on failure; the others
// are paired expectations that show both sides of a boundary. The rules depend on each other in
// use: the text a save stores for an empty line has to agree with what the header counts and with
// what splitting turns back into an empty line.
TEST(RoutineStorage, GlobalOfEachTypeIgnoringCase)
{
    // An empty or unknown type falls back to the INT global and image instead of failing.
    const struct
    {
        const char* type;
        const char* global;
        int image;
    } cases[] = {{"INT", "ROUTINE", 0},
                 {"mac", "rMAC", 1},
                 {"Inc", "rINC", 2},
                 {"", "ROUTINE", 0},
                 {"BAS", "ROUTINE", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoutineGlobal(c.type), c.global) << c.type;
        EXPECT_EQ(RoutineTypeImage(c.type), c.image) << c.type;
    }
}

TEST(RoutineStorage, TypeFromExtension)
{
    // The cases agree with dropping at most one dot and then going by three letters: .MACRO gives
    // MAC, while ..MAC keeps its second dot and ends as INT, like whatever else is not recognised.
    const struct
    {
        const char* extension;
        const char* type;
    } cases[] = {{"", "INT"},     {".MAC", "MAC"},  {"mac", "MAC"},
                 {".inc", "INC"}, {".INTX", "INT"}, {".MACRO", "MAC"},
                 {".M", "INT"},   {".XYZ", "INT"},  {"..MAC", "INT"}};
    for (const auto& c : cases)
        EXPECT_EQ(TypeFromExtension(c.extension), c.type) << c.extension;
}

TEST(RoutineStorage, RoutineNames)
{
    // 31 characters is the limit, and a leading percent sign counts towards it: % plus 30 letters
    // passes, 32 letters fail.
    const std::string longest(31, 'A');
    // A percent sign is allowed only in front, and only once. The last literal is split because
    // \xC4 followed directly by BC would be read as one longer hex escape.
    const struct
    {
        std::string name;
        bool valid;
    } cases[] = {{"ABC", true},
                 {"%", true},
                 {"%ZTOOL", true},
                 {"abc123", true},
                 {longest, true},
                 {"%" + std::string(30, 'Z'), true},
                 {"", false},
                 {longest + "A", false},
                 {"A_B", false},
                 {"A.B", false},
                 {" ABC", false},
                 {"ABC ", false},
                 {"%%A", false},
                 {"A%", false},
                 {"A\"B", false},
                 {"\xC4"
                  "BC",
                  false}};
    // The brackets make leading and trailing blanks visible in a failure.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidRoutineName(c.name), c.valid) << "[" << c.name << "]";
}

TEST(RoutineStorage, RecentlyUsedEntries)
{
    EXPECT_EQ(SplitRoutineEntry("ABC.MAC").name, "ABC");
    EXPECT_EQ(SplitRoutineEntry("ABC.MAC").type, "MAC");
    // An entry without a suffix is taken as INT.
    EXPECT_EQ(SplitRoutineEntry("ABC").type, "INT");
    EXPECT_EQ(SplitRoutineEntry("ABC").name, "ABC");
    // The type comes back in upper case whatever the entry had.
    EXPECT_EQ(SplitRoutineEntry("%Z.inc").type, "INC");
    EXPECT_EQ(RoutineEntryText("ABC", "INT"), "ABC.INT");
}

TEST(RoutineStorage, HeaderCountsAnEmptyLineAsOneBlank)
{
    EXPECT_EQ(RoutineHeader({}), "0,0");
    // Three lines of 7, 1 and 2 characters: the empty one is counted at its stored length.
    EXPECT_EQ(RoutineHeader({"ABC ; x", "", " q"}), "3,10");
    EXPECT_EQ(StoredLineText(""), " ");
    EXPECT_EQ(StoredLineText(" q"), " q");
}

TEST(RoutineStorage, TextReadBackSplitsIntoLines)
{
    using Lines = std::vector<std::string>;
    // Empty text means no lines, not one empty line.
    EXPECT_EQ(SplitRoutineText(""), Lines{});
    // A final line end closes the last line and does not add an empty one.
    EXPECT_EQ(SplitRoutineText("A\r\n q\r\n"), (Lines{"A", " q"}));
    EXPECT_EQ(SplitRoutineText("A\n q"), (Lines{"A", " q"}));
    // A lone CR ends a line too: the first ends A, and the CR LF after it ends an empty line.
    EXPECT_EQ(SplitRoutineText("A\r\r\nB\r\n"), (Lines{"A", "", "B"}));
    // A stored blank line reads back empty; other blanks stay.
    EXPECT_EQ(SplitRoutineText("A\r\n \r\n  \r\n"), (Lines{"A", "", "  "}));
    // The length is passed so that the literal's NUL is included; it stays inside the line.
    EXPECT_EQ(SplitRoutineText(std::string("a\0b\r\n", 5)), (Lines{std::string("a\0b", 3)}));
}

TEST(RoutineStorage, StampsThatAskAboutAChange)
{
    // The part before the comma is the day count; text that is no number there gives 0.
    EXPECT_EQ(StampDayCount("66000,3600"), 66000);
    EXPECT_EQ(StampDayCount(""), 0);
    EXPECT_EQ(StampDayCount("x,1"), 0);
    EXPECT_TRUE(StampSignalsChange("66000,3601", "66000,3600"));
    EXPECT_FALSE(StampSignalsChange("66000,3600", "66000,3600"));
    // A first stamp with no day count, empty or 0, never signals a change, however much it differs
    // from the second.
    EXPECT_FALSE(StampSignalsChange("", "66000,3600"));
    EXPECT_FALSE(StampSignalsChange("0,5", "66000,3600"));
}

TEST(RoutineStorage, EditableOnlyFromTheRoutinesNamespace)
{
    EXPECT_TRUE(IsRoutineEditable("USER", "user", "ABC"));
    EXPECT_FALSE(IsRoutineEditable("USER", "SAMPLES", "ABC"));
    // A percent routine is also editable when the first namespace is %SYS, in any case; from other
    // namespaces the two must still agree.
    EXPECT_TRUE(IsRoutineEditable("%sys", "USER", "%ZTOOL"));
    EXPECT_FALSE(IsRoutineEditable("SAMPLES", "USER", "%ZTOOL"));
    EXPECT_TRUE(IsRoutineEditable("USER", "USER", "%ZTOOL"));
}

TEST(RoutineStorage, WhichWindowShowsARoutine)
{
    const RoutineIdentity abc{"ABC", "INT", "USER"};
    // The type is compared without regard to case, the routine name with it, as the third check
    // shows.
    EXPECT_TRUE(RoutineWindowMatches(abc, "ABC", "int", "USER", "USER"));
    EXPECT_FALSE(RoutineWindowMatches(abc, "ABC", "MAC", "USER", "USER"));
    EXPECT_FALSE(RoutineWindowMatches(abc, "abc", "INT", "USER", "USER"));
    EXPECT_FALSE(RoutineWindowMatches(abc, "ABC", "INT", "SAMPLES", "SAMPLES"));
    // Percent routines match across namespaces.
    EXPECT_TRUE(RoutineWindowMatches({"%ZABC", "INT", "USER"}, "%ZABC", "INT", "SAMPLES", "USER"));
    // A window without a namespace belongs to the connection's.
    EXPECT_TRUE(RoutineWindowMatches({"ABC", "INT", ""}, "ABC", "INT", "USER", "user"));
}
