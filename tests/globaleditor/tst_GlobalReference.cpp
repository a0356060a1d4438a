// The reference checks of the reference box and FixReferenceQuotes: tables of what is
// accepted, left unclosed and refused (with the reason) before anything is sent, and of
// how bare quotes are mended.
#include "globaleditor/GlobalBrowse.h"
#include "globaleditor/GlobalReference.h"

#include <gtest/gtest.h>

using namespace oskra::globaleditor;

namespace {

// The box rule looks only at the rough shape of a text: it must start with ^ and must not name a
// namespace between bars. It passes "^|", where the bar part has only been begun, and leaves the
// finer checks to checkGlobalReference.
TEST(GlobalReference, TheBoxRuleRefusesEmptyNonGlobalAndBarNamespaceTexts)
{
    const std::pair<const char*, bool> cases[] = {
        {"", false},  {"Person", false}, {"^|\"X\"|A", false},
        {"^|", true}, {"^Person", true}, {"^[\"NS\"]X", true},
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(IsReferenceAccepted(text), accepted) << text;
}

struct ReferenceCase
{
    const char* text;
    ReferenceVerdict verdict;
    // Compared only when the verdict is a refusal; the other rows leave it empty.
    const char* reasonPart; // a part of the reason given for a refusal
};

constexpr auto Ok = ReferenceVerdict::Accepted;
constexpr auto Open = ReferenceVerdict::Unclosed;
constexpr auto No = ReferenceVerdict::Refused;

// The table fixes the line between three verdicts: a complete reference that only reads, one that
// is merely not finished yet, and one that could run code, change data or is no reference at all.
TEST(GlobalReference, AcceptsReadingReferencesAndRefusesWhatWouldRunOrWrite)
{
    // Quotes and nesting decide many rows. In ^V("a k ^B @x $$y") the risky text lies inside a
    // string and is accepted, while ^Person(1)) k ^B is complete at its first closing parenthesis,
    // so the rest is refused. ^X($P(a,1) closes only the inner parenthesis and stays unclosed. In
    // ^V("a"b") the string ends after a, so a closing parenthesis is expected where b stands.
    const ReferenceCase cases[] = {
        // literal references, as the tree puts them into the box
        {"^Person", Ok, ""},
        {"^%Sys", Ok, ""},
        {"^a.b", Ok, ""},
        {"^Person(1)", Ok, ""},
        {"^Person(\"1\",\"address\")", Ok, ""},
        {"^V(\"sub\"\"quote\")", Ok, ""},
        {"^V(\"tab\there\")", Ok, ""},
        {"^V(\"a k ^B @x $$y\")", Ok, ""},
        {"^N(-1.5,2E3,.5)", Ok, ""},
        // expressions that only read
        {"^X($H)", Ok, ""},
        {"^X($h,$J,$ZH)", Ok, ""},
        {"^X(1+1)", Ok, ""},
        {"^X(2**3,7\\2,7#2,\"a\"_\"b\",-x,'y)", Ok, ""},
        {"^X((1+2)*3)", Ok, ""},
        {"^X(a,b(1))", Ok, ""},
        {"^X($P(\"a,b\",\",\",2),$E(s,1,3),$L(s),$C(65))", Ok, ""},
        {"^X($O(^Y(\"\")),$G(^Y(1),0),$D(^Z))", Ok, ""},
        {"^X($S(a=1:\"one\",1:\"other\"))", Ok, ""},
        {"^X($LB(1,,\"a\"))", Ok, ""},
        {"^X(a'=b,a]b,a]]b,a'<b)", Ok, ""},
        {"^X(a?1N.A)", Ok, ""},
        {"^X(^Y(^Z(1)))", Ok, ""},
        {"^[\"NS\"]X", Ok, ""},
        {"^[\"NS\"]X(1)", Ok, ""},
        {"^[\"NS\",\"SYS\"]X(\"a\")", Ok, ""},
        // not yet closed: nothing happens
        {"^Person(", Open, ""},
        {"^Person(1", Open, ""},
        {"^V(\"open)", Open, ""},
        {"^X($P(a,1)", Open, ""},
        {"^[\"NS\"", Open, ""},
        // command text, extrinsics, indirection, side effects
        {"^Person(1)) k ^B", No, "follows the reference"},
        {"^Person(1) k ^B(2)", No, "follows the reference"},
        {"^Person(1),^B(2)", No, "follows the reference"},
        {"^A k ^B", No, "follows the reference"},
        {"^A( k ^B)", No, "space"},
        {"^X($$EXT^RTN)", No, "$$"},
        {"^X($$f())", No, "$$"},
        {"^X(@y)", No, "@"},
        {"^X(1)@y", No, "follows the reference"},
        {"^@y", No, "@"},
        {"^X($NA(@y))", No, "@"},
        {"^X($I(^Y))", No, "$I"},
        {"^X($INCREMENT(^Y,1))", No, "$INCREMENT"},
        {"^X($ZF(1,\"rm\"))", No, "$ZF"},
        {"^X($V(0))", No, "$V"},
        {"^X($ZUTIL(5))", No, "$ZUTIL"},
        {"^X($ZZ)", No, "$ZZ"},
        {"^X(a?@b)", No, "@"},
        {"^[$$NS^X]Y", No, "$$"},
        // not references
        {"^Person()", No, "unexpected"},
        {"^Person(x)y", No, "follows the reference"},
        {"^V(\"a\"b\")", No, "\")\" expected"},
        {"^1A", No, "global name"},
        {"^A.", No, "\".\""},
        {"^A(1,)", No, "unexpected"},
        {"^|\"X\"|A", No, "|"},
    };
    for (const ReferenceCase& c : cases) {
        const ReferenceCheck check = checkGlobalReference(c.text);
        EXPECT_EQ(check.verdict, c.verdict) << c.text << ": " << check.reason;
        // A refusal must also give the right reason, or a text could be refused for another fault
        // than the one its row is about.
        if (c.verdict == No) {
            EXPECT_NE(check.reason.find(c.reasonPart), std::string::npos)
                << c.text << ": " << check.reason;
        }
    }
}

// The part before the mask still has to be a proper global name, so command text, $$ and @ are
// refused there. An open parenthesis after the mask is accepted, unlike in ^Person(, which the
// plain check calls unclosed.
TEST(GlobalReference, WildcardSearchesNeedANameBeforeTheMask)
{
    const std::pair<const char*, ReferenceVerdict> cases[] = {
        {"^Person(*)", Ok},
        {"^Person(\"1\",*)", Ok},
        {"^Person(?)", Ok},
        {"^Person(*", Ok}, // the mask is matched on the workstation, never sent
        {"^[\"SAMPLES\"]Person(*)", Ok},
        {"^Per*", No},
        {"^Person k ^B(*)", No},
        {"^$$X(*)", No},
        {"^@X(*)", No},
    };
    for (const auto& [text, verdict] : cases)
        EXPECT_EQ(checkWildcardReference(text).verdict, verdict) << text;
}

// The user has to see both which text was refused and why, so the message must contain the two
// unchanged; the wording around them is left free.
TEST(GlobalReference, TheRefusalMessageNamesTheReferenceAndTheReason)
{
    const std::string message = refusedReferenceMessage("^X($$A)", "\"$$\" calls a routine");
    EXPECT_NE(message.find("^X($$A)"), std::string::npos);
    EXPECT_NE(message.find("\"$$\" calls a routine"), std::string::npos);
}

// Quotes that open or close a subscript stay single, and only one in the middle is doubled. In
// ^A("a"b","c") the quote between a and b is followed by neither a comma nor a parenthesis and
// becomes two, while the one before the comma ends the subscript. Text that is already right, or
// has no quotes at all, comes back unchanged.
TEST(GlobalReference, FixReferenceQuotesDoublesBareQuotesOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"^A(\"x\")", "^A(\"x\")"},
        {"^A(\"a\"b\")", "^A(\"a\"\"b\")"},
        {"^A(\"a\"b\",\"c\")", "^A(\"a\"\"b\",\"c\")"},
        {"^A(1,\"x\")", "^A(1,\"x\")"},
        {"ref", "ref"},
    };
    for (const auto& [text, fixed] : cases)
        EXPECT_EQ(FixReferenceQuotes(text), fixed) << text;
}

} // namespace
