// Token tables of the M scanner: each case is one line and all the tokens it gives, covering
// labels at the margin, the command / post-condition / argument states, dots, strings with
// doubled quotes, numbers, functions, extrinsics, indirection, comments and structured system
// variables; then the attribute set-up, the token-to-attribute map and the range hand-over.
#include "routineeditor/SynHighlighterMumpsMAC.h"
#include "tests/routineeditor/TokenTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <utility>

using namespace oskra::routineeditor;

namespace {

// Feeds single lines of M to the scanner and compares the tokens, their positions, their
// attributes and the range state between them. SetLine already stands on the first token;
// GetToken, GetTokenPos and Range describe the current one, and Next moves on until GetEol is
// true. What a word becomes depends on the range, which starts from what SetRange or the line
// before left and is back at rsBegin at the end of each line. The table and the hand-written lines
// use TSynMumps; the random lines and the compile-time checks cover TSynMumpsMAC as well.
const char* const kSp = " ";

// The parameter carries a test name, one line and the complete list of tokens expected from it.
class MumpsTokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(MumpsTokens, LineGivesExactlyTheseTokens)
{
    // A new scanner for each case, so no range is left over from another line.
    TSynMumps scanner;
    const TokenCase& c = GetParam();
    // Whole lists are compared, so a missing, extra or split token fails as well as a wrong kind.
    EXPECT_EQ(scanTokens(scanner, c.line), c.expected) << "line: [" << c.line << "]";
    // Holds only once the line has been scanned to its end, so it must follow scanTokens. The
    // empty line is held to it too.
    EXPECT_EQ(scanner.Range(), rsBegin) << "every line ends in rsBegin";
}

// The same word changes its kind with its place: S is a label at the margin, a command after the
// blank and a variable in the argument, as in " S S=1,IF=2". Blanks in front of a line form one
// token, but after a command without argument they come as two. The case with a NUL passes its
// length, 9, since the literal would otherwise end at the NUL. The lambda at the end turns the
// name of a case into the test's name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, MumpsTokens,
    ::testing::Values(
        TokenCase{"LabelAtMarginThenCommand",
                  "START S X=1",
                  {{"START", tkLabel},
                   {kSp, tkSpace},
                   {"S", tkKey},
                   {kSp, tkSpace},
                   {"X", tkIdentifier},
                   {"=", tkSymbol},
                   {"1", tkNumber}}},
        TokenCase{"CommandNameAtMarginIsALabel",
                  "QUIT Q",
                  {{"QUIT", tkLabel}, {kSp, tkSpace}, {"Q", tkKey}}},
        TokenCase{"PostConditionAndSecondCommand",
                  " S:X>1 Y=2 W Y",
                  {{kSp, tkSpace},
                   {"S", tkKey},
                   {":", tkSymbol},
                   {"X", tkIdentifier},
                   {">", tkSymbol},
                   {"1", tkNumber},
                   {kSp, tkSpace},
                   {"Y", tkIdentifier},
                   {"=", tkSymbol},
                   {"2", tkNumber},
                   {kSp, tkSpace},
                   {"W", tkKey},
                   {kSp, tkSpace},
                   {"Y", tkIdentifier}}},
        TokenCase{"PostConditionWithFunction",
                  " D:$D(X) A",
                  {{kSp, tkSpace},
                   {"D", tkKey},
                   {":", tkSymbol},
                   {"$D", tkFunction},
                   {"(", tkSymbol},
                   {"X", tkIdentifier},
                   {")", tkSymbol},
                   {kSp, tkSpace},
                   {"A", tkIdentifier}}},
        TokenCase{"CommandNamesAsVariables",
                  " S S=1,IF=2",
                  {{kSp, tkSpace},
                   {"S", tkKey},
                   {kSp, tkSpace},
                   {"S", tkIdentifier},
                   {"=", tkSymbol},
                   {"1", tkNumber},
                   {",", tkSymbol},
                   {"IF", tkIdentifier},
                   {"=", tkSymbol},
                   {"2", tkNumber}}},
        TokenCase{"BlockDots",
                  " . . Q",
                  {{kSp, tkSpace},
                   {".", tkSymbol},
                   {kSp, tkSpace},
                   {".", tkSymbol},
                   {kSp, tkSpace},
                   {"Q", tkKey}}},
        TokenCase{
            "DotDirectlyBeforeCommand",
            "  .W 1",
            {{"  ", tkSpace}, {".", tkSymbol}, {"W", tkKey}, {kSp, tkSpace}, {"1", tkNumber}}},
        TokenCase{"ArgumentlessCommandThenTwoBlanks",
                  " E  S X=1",
                  {{kSp, tkSpace},
                   {"E", tkKey},
                   {kSp, tkSpace},
                   {kSp, tkSpace},
                   {"S", tkKey},
                   {kSp, tkSpace},
                   {"X", tkIdentifier},
                   {"=", tkSymbol},
                   {"1", tkNumber}}},
        TokenCase{"TabIndentedLine",
                  "\tK X",
                  {{"\t", tkSpace}, {"K", tkKey}, {kSp, tkSpace}, {"X", tkIdentifier}}},
        TokenCase{"PieceWithQuotedComma",
                  " S X=$P(A,\",\",2)",
                  {{kSp, tkSpace},
                   {"S", tkKey},
                   {kSp, tkSpace},
                   {"X", tkIdentifier},
                   {"=", tkSymbol},
                   {"$P", tkFunction},
                   {"(", tkSymbol},
                   {"A", tkIdentifier},
                   {",", tkSymbol},
                   {"\",\"", tkString},
                   {",", tkSymbol},
                   {"2", tkNumber},
                   {")", tkSymbol}}},
        TokenCase{"LowerCaseFullFunctionName",
                  " s x=$piece(y)",
                  {{kSp, tkSpace},
                   {"s", tkKey},
                   {kSp, tkSpace},
                   {"x", tkIdentifier},
                   {"=", tkSymbol},
                   {"$piece", tkFunction},
                   {"(", tkSymbol},
                   {"y", tkIdentifier},
                   {")", tkSymbol}}},
        TokenCase{"UnknownDollarNameIsIdentifier",
                  " W $ZZQ",
                  {{kSp, tkSpace}, {"W", tkKey}, {kSp, tkSpace}, {"$ZZQ", tkIdentifier}}},
        TokenCase{"RoutineReferences",
                  " D ^ROU,LBL^ROU",
                  {{kSp, tkSpace},
                   {"D", tkKey},
                   {kSp, tkSpace},
                   {"^ROU", tkIdentifier},
                   {",", tkSymbol},
                   {"LBL^ROU", tkIdentifier}}},
        TokenCase{"ExtrinsicFunction",
                  " S X=$$F^ROU(1)",
                  {{kSp, tkSpace},
                   {"S", tkKey},
                   {kSp, tkSpace},
                   {"X", tkIdentifier},
                   {"=", tkSymbol},
                   {"$$F^ROU", tkUserFunction},
                   {"(", tkSymbol},
                   {"1", tkNumber},
                   {")", tkSymbol}}},
        TokenCase{"NumericLabel", "100 Q", {{"100", tkLabel}, {kSp, tkSpace}, {"Q", tkKey}}},
        TokenCase{"NumericLabelTakesLetters",
                  "1AB ;x",
                  {{"1AB", tkLabel}, {kSp, tkSpace}, {";x", tkComment}}},
        TokenCase{"NumberInArgument",
                  " S X=100",
                  {{kSp, tkSpace},
                   {"S", tkKey},
                   {kSp, tkSpace},
                   {"X", tkIdentifier},
                   {"=", tkSymbol},
                   {"100", tkNumber}}},
        TokenCase{"NumberWithExponent",
                  " W 1.5E3,2e-1",
                  {{kSp, tkSpace},
                   {"W", tkKey},
                   {kSp, tkSpace},
                   {"1.5E3", tkNumber},
                   {",", tkSymbol},
                   {"2e", tkNumber},
                   {"-", tkSymbol},
                   {"1", tkNumber}}},
        TokenCase{"NumberEndsBeforeTwoDots",
                  " W 1..2",
                  {{kSp, tkSpace},
                   {"W", tkKey},
                   {kSp, tkSpace},
                   {"1", tkNumber},
                   {".", tkSymbol},
                   {".", tkSymbol},
                   {"2", tkNumber}}},
        TokenCase{"Indirection",
                  " S X=@Y",
                  {{kSp, tkSpace},
                   {"S", tkKey},
                   {kSp, tkSpace},
                   {"X", tkIdentifier},
                   {"=", tkSymbol},
                   {"@Y", tkIndirect}}},
        TokenCase{"CommentAfterCommands",
                  " S X=1 ; set X \"quoted\"",
                  {{kSp, tkSpace},
                   {"S", tkKey},
                   {kSp, tkSpace},
                   {"X", tkIdentifier},
                   {"=", tkSymbol},
                   {"1", tkNumber},
                   {kSp, tkSpace},
                   {"; set X \"quoted\"", tkComment}}},
        TokenCase{"CommentLine", " ;; header", {{kSp, tkSpace}, {";; header", tkComment}}},
        TokenCase{"HashAbove151IsIdentifierEvenAsCommand",
                  " ZZZZZZ X",
                  {{kSp, tkSpace}, {"ZZZZZZ", tkIdentifier}, {kSp, tkSpace}, {"X", tkIdentifier}}},
        TokenCase{"StructuredSystemVariable",
                  " K ^$JOB",
                  {{kSp, tkSpace},
                   {"K", tkKey},
                   {kSp, tkSpace},
                   {"^", tkIdentifier},
                   {"$JOB", tkFunction}}},
        TokenCase{"StringWithDoubledQuotes",
                  " W \"a\"\"b\",!",
                  {{kSp, tkSpace},
                   {"W", tkKey},
                   {kSp, tkSpace},
                   {"\"a\"", tkString},
                   {"\"b\"", tkString},
                   {",", tkSymbol},
                   {"!", tkSymbol}}},
        TokenCase{"StringOfOneQuote",
                  " W \"\"\"\"",
                  {{kSp, tkSpace}, {"W", tkKey}, {kSp, tkSpace}, {"\"\"\"\"", tkString}}},
        TokenCase{"EmptyString",
                  " W \"\"",
                  {{kSp, tkSpace}, {"W", tkKey}, {kSp, tkSpace}, {"\"\"", tkString}}},
        TokenCase{"UnterminatedString",
                  " W \"abc",
                  {{kSp, tkSpace}, {"W", tkKey}, {kSp, tkSpace}, {"\"abc", tkString}}},
        TokenCase{"FormalListWordsAreNotKeywords",
                  "L(S,DO) Q",
                  {{"L", tkLabel},
                   {"(", tkSymbol},
                   {"S", tkIdentifier},
                   {",", tkSymbol},
                   {"DO", tkIdentifier},
                   {")", tkSymbol},
                   {kSp, tkSpace},
                   {"Q", tkKey}}},
        TokenCase{"PercentNames",
                  "%ZIS N %X",
                  {{"%ZIS", tkLabel},
                   {kSp, tkSpace},
                   {"N", tkKey},
                   {kSp, tkSpace},
                   {"%X", tkIdentifier}}},
        TokenCase{"UnknownCharacters",
                  " W {`}",
                  {{kSp, tkSpace},
                   {"W", tkKey},
                   {kSp, tkSpace},
                   {"{", tkUnknown},
                   {"`", tkUnknown},
                   {"}", tkUnknown}}},
        TokenCase{"HashDollarIsASymbolInM",
                  " W 7#2",
                  {{kSp, tkSpace},
                   {"W", tkKey},
                   {kSp, tkSpace},
                   {"7", tkNumber},
                   {"#", tkSymbol},
                   {"2", tkNumber}}},
        TokenCase{"LineEndCharacters",
                  "A Q\r\n",
                  {{"A", tkLabel}, {kSp, tkSpace}, {"Q", tkKey}, {"\r\n", tkSpace}}},
        TokenCase{
            "CommentStopsAtLineEnd", " ;c\n", {{kSp, tkSpace}, {";c", tkComment}, {"\n", tkSpace}}},
        TokenCase{"ScanningStopsAtNul",
                  std::string(" W 1\0 W 2", 9),
                  {{kSp, tkSpace}, {"W", tkKey}, {kSp, tkSpace}, {"1", tkNumber}}},
        TokenCase{"EmptyLine", "", {}}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

// The third argument is the range set before the line is. SetLine must not put it back to rsBegin,
// or an editor could not resume scanning from a state it had saved; the two scans of "(X" differ
// in nothing but this range.
TEST(MumpsScanner, SetLineKeepsTheRangeTheEditorRestored)
{
    TSynMumps scanner;
    // From rsExpression a run of blanks leads to a command word.
    EXPECT_EQ(scanTokens(scanner, " X", rsExpression), (Tokens{{kSp, tkSpace}, {"X", tkKey}}));
    // A word after "(" is a keyword only when the range handed in says command word.
    EXPECT_EQ(scanTokens(scanner, "(X", rsBegin), (Tokens{{"(", tkSymbol}, {"X", tkIdentifier}}));
    EXPECT_EQ(scanTokens(scanner, "(X", rsCommandWord), (Tokens{{"(", tkSymbol}, {"X", tkKey}}));
}

TEST(MumpsScanner, RangeFollowsTheShapeOfTheLine)
{
    TSynMumps scanner;
    // Gives eight tokens: blank, dot, blank, S, colon, A, blank, B.
    scanner.SetLine(" . S:A B", 1);
    std::vector<TRangeState> ranges; // the range after each token
    while (!scanner.GetEol()) {
        // Read before Next, because SetLine has already scanned the first token and the range is
        // the one that holds after it.
        ranges.push_back(scanner.Range());
        scanner.Next();
    }
    // The state runs ahead of the token: at S it is already rsPostCondExpr because a colon
    // follows, and the blank after A already leads to rsExpression.
    EXPECT_EQ(ranges,
              (std::vector<TRangeState>{rsDots, rsDots, rsDots, rsPostCondExpr, rsPostCondExpr,
                                        rsPostCondExpr, rsExpression, rsExpression}));
    // The return to rsBegin comes with the last Next, which also ends the loop, so it is not in
    // the vector.
    EXPECT_EQ(scanner.Range(), rsBegin);
    scanner.SetRange(99); // not a range this scanner gives: starts afresh
    EXPECT_EQ(scanner.Range(), rsBegin);
}

// Any bytes at all: the scanners read nothing past the line's NUL (the line sits in a buffer
// of exactly its size, so AddressSanitizer sees an overread), every token is non-empty, the
// tokens follow each other without gaps up to the first NUL, and the line ends in rsBegin.
template <class Scanner> void scanRandomLines()
{
    // The seed is fixed and numbers are taken with % instead of a distribution, so the same lines
    // come up on each run and platform, and the line number in a failure message is enough to find
    // the line again.
    std::mt19937 rng(4711);
    // Characters that start or end a token or change the state. Quote, dollar, hash and dot are
    // listed twice, which makes doubled ones such as "" or $$ more frequent.
    const std::string palette = "\"\"$$##..;:@^% \tE9aZ()\r\n,=_'";
    Scanner scanner;
    for (int n = 0; n < 5000; ++n) {
        // From 0 to 23 characters; at 0 the buffer is nothing but the NUL.
        const std::size_t length = rng() % 24;
        // Allocated anew for each line at exactly its size. A larger or reused buffer would hide a
        // read past the end.
        auto buffer = std::make_unique<char[]>(length + 1);
        for (std::size_t i = 0; i < length; ++i) {
            // About one character in eight is any byte at all, including 0 and values above 127;
            // the rest come from the palette.
            const unsigned pick = rng() % 8;
            buffer[i] =
                pick == 0 ? static_cast<char>(rng() % 256) : palette[rng() % palette.size()];
        }
        buffer[length] = 0;
        // A random byte may be 0, so the text can be shorter than length. The scanner stops at the
        // first NUL, and the checks below measure against that point.
        const int textLength = static_cast<int>(std::strlen(buffer.get()));
        // Starts in a random range, as if an editor had restored it. It must come before SetLine,
        // which scans the first token with it.
        scanner.SetRange(static_cast<int>(rng() % 5));
        scanner.SetLine(buffer.get(), n);
        int expectedPos = 0;
        int tokens = 0;
        // The second condition keeps a scanner that stands still from looping forever. Tokens are
        // non-empty, so a text of 3 characters has at most 3 of them; a fourth pass ends the loop
        // and the check after it fails.
        for (; !scanner.GetEol() && tokens <= textLength; ++tokens) {
            // ASSERT_ macros return from the function at once, which is why it has to return void.
            // Going on after a wrong position would only repeat the failure for the following
            // tokens.
            ASSERT_EQ(scanner.GetTokenPos(), expectedPos) << "line " << n;
            ASSERT_FALSE(scanner.GetToken().empty()) << "line " << n;
            // The end of this token is where the next has to begin, so a gap and an overlap both
            // show up as a wrong position.
            expectedPos += static_cast<int>(scanner.GetToken().size());
            scanner.Next();
        }
        ASSERT_TRUE(scanner.GetEol()) << "line " << n << " never ends";
        // Catches characters dropped at the end, which the position checks cannot see because no
        // token follows them.
        ASSERT_EQ(expectedPos, textLength) << "line " << n;
        // Has to hold from each starting range, even when the line breaks off inside a string or a
        // post-condition.
        ASSERT_EQ(scanner.Range(), rsBegin);
    }
}

TEST(MumpsScanner, AnyBytesScanContiguouslyToTheFirstNul)
{
    scanRandomLines<TSynMumps>();
    // A fatal failure in the first call returns only from that call, so this scanner is still
    // tested.
    scanRandomLines<TSynMumpsMAC>();
}

// SetLine keeps a pointer into its argument: a temporary string must not compile.
template <class Scanner, class Line>
concept CanSetLine = requires(Scanner s)
{
    // Nothing is executed here. declval turns std::string into an rvalue, like a temporary, and
    // const std::string& into an lvalue, so the same expression asks about both.
    s.SetLine(std::declval<Line>(), 1);
};
static_assert(!CanSetLine<TSynMumps, std::string>);
static_assert(!CanSetLine<TSynMumpsMAC, std::string>);
// These two guard the checks above: if SetLine could not be called at all, the negated ones would
// hold for the wrong reason.
static_assert(CanSetLine<TSynMumps, const std::string&>);
static_assert(CanSetLine<TSynMumps, const char*>);

TEST(MumpsScanner, TokenPositionsCoverTheLine)
{
    TSynMumps scanner;
    // One line with a label, a formal list, an extrinsic, indirection, a string and a comment. It
    // is a named variable because the scanner goes on reading from it after SetLine returns.
    const std::string line = "LBL(A) S X=$$F^R(@Y,\"s\") ; done";
    scanner.SetLine(line, 7);
    // The number is handed back as given; it plays no part in finding the tokens.
    EXPECT_EQ(scanner.GetLineNumber(), 7);
    int expectedPos = 0;
    while (!scanner.GetEol()) {
        EXPECT_EQ(scanner.GetTokenPos(), expectedPos);
        // Adding up the sizes predicts each next position, so the tokens must join without gaps.
        expectedPos += static_cast<int>(scanner.GetToken().size());
        scanner.Next();
    }
    // The sum reaches the full length only if the comment at the end was delivered whole.
    EXPECT_EQ(expectedPos, static_cast<int>(line.size()));
}

TEST(MumpsAttributes, NamesOrderAndDefaultStyles)
{
    TSynMumps scanner;
    std::vector<std::string> names;
    for (int i = 0; i < scanner.attributeCount(); ++i) {
        // Points to the scanner's own attribute, so it is valid only while the scanner lives.
        const HighlighterAttribute* a = scanner.attribute(i);
        names.push_back(a->name);
        EXPECT_EQ(a->foreground, HighlighterAttribute::clNone) << a->name;
        EXPECT_EQ(a->background, HighlighterAttribute::clNone) << a->name;
        // Reserved words alone start out bold; the others have no style and, as checked above,
        // none has a colour.
        EXPECT_EQ(a->style, a->name == "Reserved Word" ? HighlighterAttribute::fsBold : 0)
            << a->name;
    }
    // The order is part of the check: an index passed to attribute() follows this alphabetical
    // list, so a new attribute would shift those behind it.
    EXPECT_EQ(names, (std::vector<std::string>{"Comment", "Function", "Identifier", "Indirect",
                                               "Label", "Number", "Reserved Word", "Space",
                                               "String", "Symbol", "User Functions"}));
    // Compares addresses: the lookup must give the very object the accessor refers to, so that a
    // change made through one is seen through the other.
    EXPECT_EQ(scanner.attributeByName("User Functions"), &scanner.UserFunctionAttri());
    // A name this scanner does not have gives nullptr, which callers must test for.
    EXPECT_EQ(scanner.attributeByName("Directive"), nullptr);
}

TEST(MumpsAttributes, EachTokenKindHasItsAttribute)
{
    TSynMumps s;
    // One entry for each token, blanks included, in the order of the line. Attributes are compared
    // by address, since most of them start with equal styles and could not be told apart by value.
    // The brace is an unknown token and has no attribute of its own: it takes that of identifiers.
    const std::vector<std::pair<std::string, const HighlighterAttribute*>> expected = {
        {"A", &s.LabelAttri()},          {" ", &s.SpaceAttri()},      {"S", &s.KeyAttri()},
        {" ", &s.SpaceAttri()},          {"X", &s.IdentifierAttri()}, {"=", &s.SymbolAttri()},
        {"$P", &s.FunctionAttri()},      {"(", &s.SymbolAttri()},     {"@Y", &s.IndirectAttri()},
        {",", &s.SymbolAttri()},         {"\"s\"", &s.StringAttri()}, {",", &s.SymbolAttri()},
        {"2", &s.NumberAttri()},         {")", &s.SymbolAttri()},     {"_", &s.SymbolAttri()},
        {"$$F", &s.UserFunctionAttri()}, {"{", &s.IdentifierAttri()}, {" ", &s.SpaceAttri()},
        {";c", &s.CommentAttri()}};
    // A literal lives as long as the program, so the pointer the scanner keeps stays good through
    // the loop.
    s.SetLine("A S X=$P(@Y,\"s\",2)_$$F{ ;c", 1);
    for (const auto& [text, attribute] : expected) {
        // Fatal, because after the end of the line there is no token left for the checks below to
        // read.
        ASSERT_FALSE(s.GetEol()) << "missing " << text;
        EXPECT_EQ(s.GetToken(), text);
        EXPECT_EQ(s.GetTokenAttribute(), attribute) << text;
        s.Next();
    }
    // Together with the loop this shows that the line has exactly the listed tokens and none after
    // them.
    EXPECT_TRUE(s.GetEol());
    // At the end of the line there is no attribute, so a painting loop has to test GetEol first.
    EXPECT_EQ(s.GetTokenAttribute(), nullptr);
}

TEST(MumpsAttributes, DefaultAttributesByIndex)
{
    TSynMumps s;
    // These indexes are fixed roles and have nothing to do with the order of attribute(): there
    // index 1 is Function, here it gives nullptr.
    EXPECT_EQ(s.GetDefaultAttribute(0), &s.CommentAttri());
    EXPECT_EQ(s.GetDefaultAttribute(1), nullptr);
    EXPECT_EQ(s.GetDefaultAttribute(2), &s.KeyAttri());
    // Even an index between valid ones can give nullptr, so being in range is not enough for a
    // caller to use the result unchecked.
    EXPECT_EQ(s.GetDefaultAttribute(3), nullptr);
    EXPECT_EQ(s.GetDefaultAttribute(4), &s.SpaceAttri());
    EXPECT_EQ(s.GetDefaultAttribute(5), &s.SymbolAttri());
    EXPECT_EQ(s.GetDefaultAttribute(6), nullptr);
    // A negative index is answered with nullptr as well, like one past the end.
    EXPECT_EQ(s.GetDefaultAttribute(-1), nullptr);
}

TEST(MumpsLanguage, IdentCharsNameAndFilter)
{
    TSynMumps s;
    const TSynIdentChars& chars = s.GetIdentChars();
    // Takes the ends of each run, where an error by one would show: 192 to 214, 216 to 246 and 248
    // to 255 are in, while 191, 215 and 247 are tested as out below.
    const std::initializer_list<int> word = {'%', '0', '9', 'A', 'Z', '^', 'a',
                                             'z', 192, 214, 216, 246, 248, 255};
    for (int c : word)
        EXPECT_TRUE(chars.test(static_cast<std::size_t>(c))) << c;
    // The dollar sign and @ are no word characters, although the scanner makes them part of tokens
    // such as $P and @Y. A word in the editor's sense and a token are therefore different things.
    for (int c : std::initializer_list<int>{0, ' ', '$', '_', '.', '@', 191, 215, 247})
        EXPECT_FALSE(chars.test(static_cast<std::size_t>(c))) << c;
    // The samples above cannot show a stray extra character, the total can: percent sign, 10
    // digits, 26 capitals, caret, 26 small letters, then 23, 31 and 8 from the upper runs, 126 in
    // all.
    EXPECT_EQ(chars.count(), 1u + 10u + 26u + 1u + 26u + 23u + 31u + 8u);

    EXPECT_EQ(s.GetLanguageName(), "Cache Object Script");
    EXPECT_EQ(s.filter(), "Cache Files (*.mac;*.inc;*.int)|*.mac;*.inc;*.int");
    // While the filter is still the default there is nothing to store.
    EXPECT_FALSE(s.IsFilterStored());
    s.setFilter("M Files (*.m)|*.m");
    // Setting a different text is what makes it worth storing, and the new text then replaces the
    // default as a whole.
    EXPECT_TRUE(s.IsFilterStored());
    EXPECT_EQ(s.filter(), "M Files (*.m)|*.m");
}

} // namespace
