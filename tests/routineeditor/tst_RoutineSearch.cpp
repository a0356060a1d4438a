// Search in Files without a display: the list lines, counters and summary over a fake set
// of routines searched through both sources' contract (a fake of RoutineLineSource that
// walks its routines as the client source does), the type choices, cancellation, and a
// failure in the middle that keeps the lines found before it. The sources against a real
// server are in tst_RoutineSearchServer.cpp.
#include "mvalue/MatchString.h"
#include "routineeditor/search/RoutineSearch.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace oskra::routineeditor;
using oskra::mvalue::LineMatcher;

namespace {

// Routines by type, each a list of lines; name order as the server's walk gives it.
class FakeSource : public RoutineLineSource
{
public:
    std::map<std::string, std::map<std::string, std::vector<std::string>>> routines;
    std::string failAt; // "TYPE NAME": raise when that routine is reached
    // Filled before the failure and before the listener is asked, so it also holds the routine at
    // which a search broke off.
    std::vector<std::string> reached;

    // Follows the listener protocol: routineReached comes before any line of that routine, and a
    // false answer to either call ends the whole walk, not just the current routine.
    void search(const std::vector<std::string>& types, const std::string& name, const std::string&,
                const LineMatcher& matcher, RoutineSearchListener& listener) override
    {
        // Without * or ? the name must be equal to the routine's, so ABC1 does not bring in ABC2.
        const bool mask = name.find_first_of("*?") != std::string::npos;
        // The caller's order of types decides, not the map's: MAC, INC stays that way although the
        // map sorts INC first.
        for (const std::string& type : types)
            for (const auto& [routine, lines] : routines[type]) {
                if (mask ? !oskra::mvalue::MatchString(routine, name) : routine != name)
                    continue;
                reached.push_back(type + " " + routine);
                // Thrown before the listener hears of the routine, so a failing routine is never
                // reported as reached.
                if (type + " " + routine == failAt)
                    throw std::runtime_error("<ERROR> <DISCONNECT>");
                if (!listener.routineReached(type, routine))
                    return;
                // Each line is tested once, however often the text occurs in it, and line numbers
                // start at 1.
                for (std::size_t i = 0; i < lines.size(); ++i)
                    if (matcher.matches(lines[i]) &&
                        !listener.lineFound({type, routine, static_cast<long>(i + 1), lines[i]}))
                        return;
            }
    }
};

// Each run() builds a new SearchInFiles over the same source. The matches and routines fields are
// overwritten by a run, while lines and reports keep growing, so a test that runs twice clears
// what it compares.
class RoutineSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // For the text x and the mask ABC* in MAC and INC this gives three lines: two in ABC1 and,
        // ignoring case, the one in ABC9. ABC2 has no match and XYZ falls outside the mask.
        source.routines["MAC"]["ABC1"] = {"ABC1 ; x", " w x,x", " q"};
        source.routines["MAC"]["ABC2"] = {"ABC2", " q"};
        source.routines["MAC"]["XYZ"] = {"XYZ ; x"};
        source.routines["INC"]["ABC9"] = {" #define X 1"};
        source.routines["INT"]["ABC1"] = {"ABC1 ; x"};
    }

    // A false listEmpty stands for a list that already has lines; the search then puts an empty
    // line before its header.
    SearchInFilesEnd run(const std::string& text, const std::string& name, int typeIndex,
                         bool listEmpty = true)
    {
        // The last callback is asked at each report and goes on while it returns true. With
        // cancelAfter = 2 the first two reports pass and the third cancels.
        SearchInFiles search(
            source, [this](const std::string& line) { lines.push_back(line); },
            [this] { return ++reports <= cancelAfter; });
        SearchInFilesRequest request;
        request.text = text;
        request.name = name;
        request.typeIndex = typeIndex;
        request.options = options;
        const SearchInFilesEnd end = search.run(request, listEmpty);
        // The counters belong to the search object, which ends with this call, so they are copied
        // out after the run.
        matches = search.matches();
        routines = search.routines();
        return end;
    }

    FakeSource source;
    oskra::mvalue::LineMatchOptions options;
    std::vector<std::string> lines;
    long matches = 0, routines = 0;
    int reports = 0;
    // High enough that a search over these few routines never cancels unless a test lowers it.
    int cancelAfter = 1000000;
};

TEST_F(RoutineSearchTest, MacBeforeIncAndLinesCountedNotMatches)
{
    EXPECT_EQ(run("x", "ABC*", 3), SearchInFilesEnd::Found);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Searching for x in ABC*.MAC .INC ",
                         "File ABC1.MAC, line 1: ABC1 ; x",
                         "File ABC1.MAC, line 2:  w x,x",
                         "File ABC9.INC, line 1:  #define X 1",
                         "Found 3 occurrence/s in 2 routine/s.",
                     }));
    EXPECT_EQ(matches, 3);
    // ABC2 was walked as well; only routines with a found line are counted.
    EXPECT_EQ(routines, 2);
}

TEST_F(RoutineSearchTest, NameWithoutWildcardsSearchesThatRoutineInEachType)
{
    EXPECT_EQ(run("x", "ABC1", 4), SearchInFilesEnd::Found);
    // INC has no ABC1, so only two routines are reached.
    EXPECT_EQ(source.reached, (std::vector<std::string>{"INT ABC1", "MAC ABC1"}));
    EXPECT_EQ(lines.front(), "Searching for x in ABC1.INT .MAC .INC ");
    // The same name in two types counts as two routines: one line in INT plus two in MAC.
    EXPECT_EQ(lines.back(), "Found 3 occurrence/s in 2 routine/s.");
}

TEST_F(RoutineSearchTest, HeaderNamesTheTypesOfEachChoice)
{
    const char* expected[] = {".INT ", ".MAC ", ".INC ", ".MAC .INC ", ".INT .MAC .INC "};
    for (int index = 0; index < 5; ++index) {
        SearchInFilesRequest request;
        // The blanks around the text belong to what is searched and must show in the header
        // untrimmed.
        request.text = " t ";
        request.name = "A*";
        request.typeIndex = index;
        EXPECT_EQ(SearchInFiles::headerLine(request),
                  std::string("Searching for  t  in A*") + expected[index]);
        EXPECT_EQ(SearchTypeIndex(SearchTypeChoices[index]), index);
    }
    EXPECT_EQ(SearchTypeIndex("BAS"), -1);
    // 5 is one past the last choice and yields no types.
    EXPECT_TRUE(SearchedTypes(5).empty());
}

TEST_F(RoutineSearchTest, NotFoundAndTheEmptyLineBeforeALaterSearch)
{
    // Passing false for listEmpty is what produces the leading empty line.
    EXPECT_EQ(run("nowhere", "*", 4, false), SearchInFilesEnd::NotFound);
    EXPECT_EQ(lines, (std::vector<std::string>{"", "Searching for nowhere in *.INT .MAC .INC ",
                                               "Not found."}));
}

TEST_F(RoutineSearchTest, OptionsReachTheMatcher)
{
    options.caseSensitive = true;
    // Without the option both lines of ABC1 would be found too, as they hold only a lower-case x.
    EXPECT_EQ(run("X", "*", 3), SearchInFilesEnd::Found);
    EXPECT_EQ(lines.back(), "Found 2 occurrence/s in 2 routine/s."); // XYZ and ABC9
    lines.clear();
    // Resets caseSensitive, so that the second run tests the regular expression alone.
    options = {};
    options.regularExpression = true;
    // The anchored pattern hits the first lines of ABC1 and ABC2 in MAC; XYZ does not fit it.
    EXPECT_EQ(run("^ABC[0-9]", "*", 1), SearchInFilesEnd::Found);
    EXPECT_EQ(lines.back(), "Found 2 occurrence/s in 2 routine/s.");
}

TEST_F(RoutineSearchTest, BadRegularExpressionIsASearchError)
{
    options.regularExpression = true;
    EXPECT_EQ(run("a(b", "*", 1), SearchInFilesEnd::Failed);
    // The header is listed before the pattern is rejected, hence two lines, and the source is
    // never asked.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with("Search error: ")) << lines[1];
    EXPECT_NE(lines[1].find("a(b"), std::string::npos);
    EXPECT_TRUE(source.reached.empty());
}

TEST_F(RoutineSearchTest, ServerErrorMidSearchKeepsTheLinesFoundBefore)
{
    // MAC is walked first, so ABC1's lines are already listed when this raises. The error line
    // then takes the place of the summary.
    source.failAt = "INC ABC9";
    EXPECT_EQ(run("x", "ABC*", 3), SearchInFilesEnd::Failed);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Searching for x in ABC*.MAC .INC ",
                         "File ABC1.MAC, line 1: ABC1 ; x",
                         "File ABC1.MAC, line 2:  w x,x",
                         "Search error: <ERROR> <DISCONNECT>",
                     }));
}

TEST_F(RoutineSearchTest, CancelListsWhatWasFoundAndSaysSo)
{
    // Reports: ABC1 reached, line 1, line 2 — the third answer cancels.
    cancelAfter = 2;
    // The line whose report cancels is still listed and counted, so two lines are found with three
    // reports.
    EXPECT_EQ(run("x", "ABC*", 3), SearchInFilesEnd::Cancelled);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Searching for x in ABC*.MAC .INC ",
                         "File ABC1.MAC, line 1: ABC1 ; x",
                         "File ABC1.MAC, line 2:  w x,x",
                         "Search cancelled: found 2 occurrence/s in 1 routine/s.",
                     }));
    // The cancel ends the walk inside ABC1; ABC2 is not even reached.
    EXPECT_EQ(source.reached, (std::vector<std::string>{"MAC ABC1"}));

    lines.clear();
    reports = 0;
    // Refuses the very first report, that of ABC1 being reached, so no line can be found.
    cancelAfter = 0;
    EXPECT_EQ(run("x", "ABC*", 3), SearchInFilesEnd::Cancelled);
    EXPECT_EQ(lines.back(), "Search cancelled: nothing found.");
}

} // namespace
