// Token tables of the macro-source scanner: directives (also indented), macro references,
// extrinsics, "##" operators, "#" as modulo, the eight sample lines of the Options dialog,
// and its attribute list with "Directive" and "Macro" after the eleven sorted base ones.
#include "routineeditor/SynHighlighterMumpsMAC.h"
#include "tests/routineeditor/TokenTable.h"

#include <gtest/gtest.h>

using namespace oskra::routineeditor;

namespace {

// Feeds single lines to the scanner and compares the complete token list, text and kind together,
// with a list written by hand, so a missing, extra or split token fails as surely as a wrong kind.
// The parameterised rows cover TSynMumpsMAC, and a separate test runs two of the same constructs
// through TSynMumps to show what the derived scanner changes. The remaining tests work on the
// attributes: their order by index, the one that belongs to the current token, and the copying of
// colours between scanners. They compare addresses where identity matters, so an equal copy of an
// attribute would not pass.
const char* const kSp = " ";

// Holds no state: the scanner is a local of the test body, so no row can be influenced by the line
// scanned in the row before it.
class MacTokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(MacTokens, LineGivesExactlyTheseTokens)
{
    TSynMumpsMAC scanner;
    const TokenCase& c = GetParam();
    EXPECT_EQ(scanTokens(scanner, c.line), c.expected) << "line: [" << c.line << "]";
    // Whatever the line ended on, be it a directive, a comment or a string, the scanner has to be
    // back in rsBegin, so none of these rows may leave another range behind.
    EXPECT_EQ(scanner.Range(), rsBegin);
}

// The lambda at the end turns the row's name into the test's name, so names must be unique and fit
// for an identifier; Sample1 may repeat the line of Directive only because its name differs.
// Blanks need care in new rows: the blank after a command word is a token of its own, so " q  ;
// #define" gives two one-blank tokens, while the two blanks after the argument in Sample5 stay
// together as one. The number of dollar signs picks the kind: $P is a function, $$f^ROU a user
// function including its routine, $$$AA a macro.
INSTANTIATE_TEST_SUITE_P(
    Lines, MacTokens,
    ::testing::Values(
        TokenCase{"Directive", "#define AA 789", {{"#define AA 789", tkDirective}}},
        TokenCase{"IndentedDirective",
                  "  #include %occStatus",
                  {{"  ", tkSpace}, {"#include %occStatus", tkDirective}}},
        TokenCase{
            "DirectiveStopsAtLineEnd", "#if 1\r\n", {{"#if 1", tkDirective}, {"\r\n", tkSpace}}},
        TokenCase{"MacroReference",
                  " write $$$AA",
                  {{kSp, tkSpace}, {"write", tkKey}, {kSp, tkSpace}, {"$$$AA", tkMacro}}},
        TokenCase{"MacroWithArguments",
                  " s x=$$$Fmt(1)",
                  {{kSp, tkSpace},
                   {"s", tkKey},
                   {kSp, tkSpace},
                   {"x", tkIdentifier},
                   {"=", tkSymbol},
                   {"$$$Fmt", tkMacro},
                   {"(", tkSymbol},
                   {"1", tkNumber},
                   {")", tkSymbol}}},
        TokenCase{"ExtrinsicFunction",
                  " s x=$$f^ROU",
                  {{kSp, tkSpace},
                   {"s", tkKey},
                   {kSp, tkSpace},
                   {"x", tkIdentifier},
                   {"=", tkSymbol},
                   {"$$f^ROU", tkUserFunction}}},
        TokenCase{"IntrinsicFunction",
                  " s x=$P(y)",
                  {{kSp, tkSpace},
                   {"s", tkKey},
                   {kSp, tkSpace},
                   {"x", tkIdentifier},
                   {"=", tkSymbol},
                   {"$P", tkFunction},
                   {"(", tkSymbol},
                   {"y", tkIdentifier},
                   {")", tkSymbol}}},
        TokenCase{"HashAsModulo",
                  " s x=a#2",
                  {{kSp, tkSpace},
                   {"s", tkKey},
                   {kSp, tkSpace},
                   {"x", tkIdentifier},
                   {"=", tkSymbol},
                   {"a", tkIdentifier},
                   {"#", tkSymbol},
                   {"2", tkNumber}}},
        TokenCase{"DoubleHashOperator",
                  " s x=##class(Y)",
                  {{kSp, tkSpace},
                   {"s", tkKey},
                   {kSp, tkSpace},
                   {"x", tkIdentifier},
                   {"=", tkSymbol},
                   {"##class", tkKey},
                   {"(", tkSymbol},
                   {"Y", tkIdentifier},
                   {")", tkSymbol}}},
        TokenCase{"CommandAfterDoubleHash",
                  " d ##super() q",
                  {{kSp, tkSpace},
                   {"d", tkKey},
                   {kSp, tkSpace},
                   {"##super", tkKey},
                   {"(", tkSymbol},
                   {")", tkSymbol},
                   {kSp, tkSpace},
                   {"q", tkKey}}},
        TokenCase{"HashInsideString",
                  " w \"#1\"",
                  {{kSp, tkSpace}, {"w", tkKey}, {kSp, tkSpace}, {"\"#1\"", tkString}}},
        TokenCase{"HashInsideComment",
                  " q  ; #define",
                  {{kSp, tkSpace},
                   {"q", tkKey},
                   {kSp, tkSpace},
                   {kSp, tkSpace},
                   {"; #define", tkComment}}},
        // The eight lines of the Options dialog's sample editor.
        TokenCase{"Sample1", "#define AA 789", {{"#define AA 789", tkDirective}}},
        TokenCase{"Sample2",
                  " write $$$AA",
                  {{kSp, tkSpace}, {"write", tkKey}, {kSp, tkSpace}, {"$$$AA", tkMacro}}},
        TokenCase{"Sample3",
                  " s $ZT=\"ProcErr\" ; some example",
                  {{kSp, tkSpace},
                   {"s", tkKey},
                   {kSp, tkSpace},
                   {"$ZT", tkFunction},
                   {"=", tkSymbol},
                   {"\"ProcErr\"", tkString},
                   {kSp, tkSpace},
                   {"; some example", tkComment}}},
        TokenCase{"Sample4",
                  "Label(params)",
                  {{"Label", tkLabel}, {"(", tkSymbol}, {"params", tkIdentifier}, {")", tkSymbol}}},
        TokenCase{"Sample5",
                  " i $LL(parList)<2  d",
                  {{kSp, tkSpace},
                   {"i", tkKey},
                   {kSp, tkSpace},
                   {"$LL", tkFunction},
                   {"(", tkSymbol},
                   {"parList", tkIdentifier},
                   {")", tkSymbol},
                   {"<", tkSymbol},
                   {"2", tkNumber},
                   {"  ", tkSpace},
                   {"d", tkKey}}},
        TokenCase{"Sample6",
                  " . s Number=1.5",
                  {{kSp, tkSpace},
                   {".", tkSymbol},
                   {kSp, tkSpace},
                   {"s", tkKey},
                   {kSp, tkSpace},
                   {"Number", tkIdentifier},
                   {"=", tkSymbol},
                   {"1.5", tkNumber}}},
        TokenCase{"Sample7",
                  " e  s str=\"CallProc^\"_$$userfunc()",
                  {{kSp, tkSpace},
                   {"e", tkKey},
                   {kSp, tkSpace},
                   {kSp, tkSpace},
                   {"s", tkKey},
                   {kSp, tkSpace},
                   {"str", tkIdentifier},
                   {"=", tkSymbol},
                   {"\"CallProc^\"", tkString},
                   {"_", tkSymbol},
                   {"$$userfunc", tkUserFunction},
                   {"(", tkSymbol},
                   {")", tkSymbol}}},
        TokenCase{"Sample8", " q", {{kSp, tkSpace}, {"q", tkKey}}}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

// The counterpart of the Directive and MacroReference rows. Without the derived scanner "#" is a
// lone symbol, and the word after it is an identifier, not a label or a directive that swallows
// the rest of the line.
TEST(MacScanner, BaseScannerSeesMacroSyntaxAsPlainM)
{
    TSynMumps m;
    EXPECT_EQ(scanTokens(m, "#define AA 1"), (Tokens{{"#", tkSymbol},
                                                     {"define", tkIdentifier},
                                                     {kSp, tkSpace},
                                                     {"AA", tkIdentifier},
                                                     {kSp, tkSpace},
                                                     {"1", tkNumber}}));
    // Three dollar signs still make one token here, but it counts as a user function; only the
    // kind differs from the result of TSynMumpsMAC.
    EXPECT_EQ(scanTokens(m, " w $$$AA"),
              (Tokens{{kSp, tkSpace}, {"w", tkKey}, {kSp, tkSpace}, {"$$$AA", tkUserFunction}}));
}

TEST(MacAttributes, DirectiveAndMacroFollowTheSortedBaseAttributes)
{
    TSynMumpsMAC s;
    std::vector<std::string> names;
    for (int i = 0; i < s.attributeCount(); ++i)
        names.push_back(s.attribute(i)->name);
    // Comparing vectors checks the order as well as the names. The indexes 11 and 12 used below
    // hold only while eleven entries come before "Directive".
    EXPECT_EQ(names,
              (std::vector<std::string>{"Comment", "Function", "Identifier", "Indirect", "Label",
                                        "Number", "Reserved Word", "Space", "String", "Symbol",
                                        "User Functions", "Directive", "Macro"}));
    // Equal addresses show that the indexed list and the named accessor reach the same object, so
    // a colour set through one is seen through the other.
    EXPECT_EQ(s.attribute(11), &s.PreprocesorAttri());
    EXPECT_EQ(s.attribute(12), &s.MacroAttri());
    // The two added attributes start out plain: no style bits on the directive and no colour of
    // its own on the macro.
    EXPECT_EQ(s.PreprocesorAttri().style, 0);
    EXPECT_EQ(s.MacroAttri().foreground, HighlighterAttribute::clNone);
}

TEST(MacAttributes, TokensMapToDirectiveMacroAndBaseAttributes)
{
    TSynMumpsMAC s;
    s.SetLine("#define X", 1);
    // SetLine already stands on the first token, so the attribute can be asked for before any call
    // of Next.
    EXPECT_EQ(s.GetTokenAttribute(), &s.PreprocesorAttri());
    // The tokens are $$$X, blank, $$Y, blank, $Z. Two calls of Next therefore lead from one name
    // to the following one, the first of them stopping on the blank.
    s.SetLine("$$$X $$Y $Z", 1);
    EXPECT_EQ(s.GetTokenAttribute(), &s.MacroAttri());
    s.Next();
    s.Next();
    EXPECT_EQ(s.GetTokenAttribute(), &s.UserFunctionAttri());
    s.Next();
    s.Next();
    EXPECT_EQ(s.GetToken(), "$Z");
    // A single dollar sign is not enough for the function colour: $Z is not among the keywords, so
    // it falls back to the identifier attribute.
    EXPECT_EQ(s.GetTokenAttribute(), &s.IdentifierAttri());
}

TEST(MacAttributes, ColoursAreCopiedByName)
{
    TSynMumpsMAC settings;
    settings.CommentAttri().foreground = 0x808080;
    // Two flags are combined so that the copy has to carry the whole style value; the check for 3
    // below fails if either bit is lost.
    settings.KeyAttri().style = HighlighterAttribute::fsBold | HighlighterAttribute::fsItalic;
    settings.MacroAttri().foreground = 0x008000;
    TSynMumps m;
    // The source has thirteen attributes and the target eleven, so "Directive" and "Macro" find no
    // partner here and the copy has to cope with that.
    m.copyColorsByName(settings);
    EXPECT_EQ(m.CommentAttri().foreground, 0x808080u);
    EXPECT_EQ(m.KeyAttri().style, 3);
    // Only the look is taken over; the target's attribute still answers to its own name.
    EXPECT_EQ(m.KeyAttri().name, "Reserved Word");
    // The base scanner has no macro attribute to look at, so a second TSynMumpsMAC is needed to
    // see that the macro colour is copied as well.
    TSynMumpsMAC other;
    other.copyColorsByName(settings);
    EXPECT_EQ(other.MacroAttri().foreground, 0x008000u);
}

} // namespace
