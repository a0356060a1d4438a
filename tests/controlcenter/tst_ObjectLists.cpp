// The object lists' rules without a server: routine captions and their globals, the
// mapped-global filter, masks, the edit commands, the compile report, the first-lines
// text, the requests' quoting, and the CSV file's bytes.
#include "controlcenter/objectlists/CompileRun.h"
#include "controlcenter/objectlists/CsvFile.h"
#include "controlcenter/objectlists/EditCommand.h"
#include "controlcenter/objectlists/FirstLines.h"
#include "controlcenter/objectlists/ObjectListQueries.h"
#include "controlcenter/objectlists/ObjectRows.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace oskra::controlcenter;

namespace {

// Binary mode keeps CR LF pairs and the single byte 0xE9 as they are on disk. A file that cannot
// be opened reads as "", the same as an empty one.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

TEST(ObjectRows, RoutineCaptionsChooseTheirGlobal)
{
    // The type is the piece between the first and second dot, upper-cased: "ABC.MAC.X" gives MAC
    // and "ABC.inc" gives INC. A missing or unknown type falls back to INT, whose global is
    // ROUTINE rather than "r" plus the type.
    const struct
    {
        const char* caption;
        const char* name;
        const char* type;
        const char* global;
    } cases[] = {
        {"ABC.INT", "ABC", "INT", "ROUTINE"}, {"ABC.MAC", "ABC", "MAC", "rMAC"},
        {"ABC.inc", "ABC", "INC", "rINC"},    {"ABC", "ABC", "INT", "ROUTINE"},
        {"ABC.TXT", "ABC", "INT", "ROUTINE"}, {"ABC.MAC.X", "ABC", "MAC", "rMAC"},
        {"%Z.MAC", "%Z", "MAC", "rMAC"},
    };
    for (const auto& c : cases) {
        const RoutineCaption split = SplitRoutineCaption(c.caption);
        EXPECT_EQ(split.name, c.name) << c.caption;
        EXPECT_EQ(split.type, c.type) << c.caption;
        EXPECT_EQ(split.global, c.global) << c.caption;
    }
}

TEST(ObjectRows, MappedGlobalsAreHiddenOutsideTheirDatabase)
{
    // A percent sign counts only right after the caret, so "^A%" stays visible. The mtemp prefix
    // is matched with its letter case and in full: "^mtemp" itself is hidden, "^mtem" and "^MTEMP"
    // are not.
    const struct
    {
        const char* name;
        const char* database;
        bool hidden;
    } cases[] = {
        {"^%SYS", "USER", true},  {"^%SYS", "%SYS", false},   {"^mtempX", "USER", true},
        {"^mtemp", "USER", true}, {"^mtempX", "TEMP", false}, {"^MTEMP", "USER", false},
        {"^mtem", "USER", false}, {"^ABC", "USER", false},    {"^A%", "USER", false},
        {"^", "USER", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HiddenMappedGlobal(c.name, c.database), c.hidden) << c.name << " " << c.database;
}

TEST(ObjectRows, MasksUseStarAndQuestionMarkAndCountLetterCase)
{
    // An empty mask lets the name through. Otherwise the whole name must match, so "A?" fails on
    // the three letters of ABC, and the caret is an ordinary character, not an anchor.
    EXPECT_TRUE(PassesMask("ABC", ""));
    EXPECT_TRUE(PassesMask("ABC", "A*"));
    EXPECT_TRUE(PassesMask("ABC", "A?C"));
    EXPECT_FALSE(PassesMask("ABC", "A?"));
    EXPECT_FALSE(PassesMask("ABC", "a*"));
    EXPECT_TRUE(PassesMask("^ABC", "^*"));
}

TEST(ObjectListQueries, NamesTravelAsStringLiterals)
{
    EXPECT_EQ(objectqueries::SwitchDatabase("USER"), "zn \"USER\"");
    EXPECT_EQ(objectqueries::SwitchDatabase("A\"B"), "zn \"A\"\"B\"");
    // The quote inside X") is doubled and the closing parenthesis stays within the literal, so the
    // command still kills one subscript.
    EXPECT_EQ(objectqueries::KillRoutine("rMAC", "X\")"), "k ^rMAC(\"X\"\")\")");
    EXPECT_EQ(objectqueries::FirstLine("ROUTINE", "ABC"), "$G(^ROUTINE(\"ABC\",1))");
    EXPECT_EQ(objectqueries::KillGlobal("^ABC"), "k ^ABC");
    EXPECT_EQ(objectqueries::KillGlobal("^%A1"), "k ^%A1");
    // A global's name goes into the command bare, where doubling quotes cannot help, so its form
    // is checked instead. "^A,^B" would kill two globals and "^A k ^B" would run a second command.
    for (const char* bad : {"ABC", "^", "^A,^B", "^A(1)", "^A k ^B", ""})
        EXPECT_THROW(objectqueries::KillGlobal(bad), ObjectListError) << bad;
}

TEST(EditCommand, HostOrAddressThenPortDatabaseAndName)
{
    EXPECT_EQ(EditRoutineCommand({"srv", "10.0.0.1", 1972, "USER"}, "ABC.MAC").program, "oskrare");
    EXPECT_EQ(EditRoutineCommand({"srv", "10.0.0.1", 1972, "USER"}, "ABC.MAC").arguments,
              (std::vector<std::string>{"-host", "srv", "-port", "1972", "-database", "USER",
                                        "-name", "ABC.MAC"}));
    // The address is used when the host is empty; with both given, the host wins. Arguments stay
    // separate strings, so the space and the quote in the name need no escaping.
    const EditCommand global = EditGlobalCommand({"", "10.0.0.1", 5000, "SAMPLES"}, "^A B\"");
    EXPECT_EQ(global.program, "oskrage");
    EXPECT_EQ(global.arguments,
              (std::vector<std::string>{"-address", "10.0.0.1", "-port", "5000", "-database",
                                        "SAMPLES", "-name", "^A B\""}));
}

TEST(CompileReport, LinesAndOutputKeepTheirOrderWithLineEndsAsLf)
{
    CompileReport report;
    report.addLine("Compile routine A.INT");
    report.append("error one\r\nerror two");
    report.addLine("Compile routine B.INT");
    // The lone CR becomes a line end of its own, which leaves the blank line in the result. Output
    // ending in LF gets no second break before "done", while "error two" above, left open, gets
    // one before the next line.
    report.append("\rthree\n");
    report.addLine("done");
    EXPECT_EQ(
        report.text(),
        "Compile routine A.INT\nerror one\nerror two\nCompile routine B.INT\n\nthree\ndone\n");
}

TEST(FirstLines, SavedTextHasTheTitleTheRulesAndOneTabbedLinePerRow)
{
    // The headings are padded to 13 characters but the rows are not. An empty first line keeps its
    // tab, so the row still has two columns.
    EXPECT_EQ(FirstLinesText({{"A.INT", "A ; first"}, {"B.MAC", ""}}),
              "Routine's first lines\n\n"
              "Routine      \tFirst Line\n"
              "-------------\t--------------\n"
              "A.INT\tA ; first\n"
              "B.MAC\t\n");
}

TEST(CsvFile, LinesEndWithCrLfAndAnEmptyListGivesAnEmptyFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.csv").toStdString();
    // Lines are written as given: no quoting is added, and 0xE9 stays one byte instead of becoming
    // two in UTF-8.
    SaveCsvFile(path, {"a;b", "\"c d\";\xe9"});
    EXPECT_EQ(slurp(path), "a;b\r\n\"c d\";\xe9\r\n");
    // Saving to the same path replaces the earlier contents instead of appending to them.
    SaveCsvFile(path, {});
    EXPECT_EQ(slurp(path), "");
    // A missing folder is not created; the save throws.
    EXPECT_THROW(SaveCsvFile(dir.filePath("no/such/dir/x.csv").toStdString(), {"a"}),
                 std::runtime_error);
}
