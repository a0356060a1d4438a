// The reference checks of the reference box and FixReferenceQuotes: tables of what is
// accepted and refused before anything is sent, and of how bare quotes are mended.
#include "globaleditor/GlobalBrowse.h"
#include "globaleditor/GlobalReference.h"

#include <gtest/gtest.h>

using namespace oskra::globaleditor;

namespace {

struct ReferenceCase
{
    const char* text;
    bool accepted;   // the box's own rule
    bool wellFormed; // the full syntax check
};

TEST(GlobalReference, AcceptsOnlyLiteralGlobalReferences)
{
    const ReferenceCase cases[] = {
        {"", false, false},
        {"Person", false, false},
        {"^|\"X\"|A", false, false},
        {"^|", true, false}, // too short for the namespace rule, still no name
        {"^Person", true, true},
        {"^%Sys", true, true},
        {"^a.b", true, true},
        {"^Person(1)", true, true},
        {"^Person(\"1\",\"address\")", true, true},
        {"^V(\"sub\"\"quote\")", true, true},
        {"^V(\"tab\there\")", true, true},
        {"^N(-1.5,2E3,.5)", true, true},
        {"^Person(", true, false},
        {"^Person()", true, false},
        {"^Person(1", true, false},
        {"^Person(x)", true, false},
        {"^Person(1)) k ^B", true, false},
        {"^Person(1) k ^B(2)", true, false},
        {"^Person(1),^B(2)", true, false},
        {"^A k ^B", true, false},
        {"^V(\"open)", true, false},
        {"^V(\"a\"b\")", true, false},
        {"^1A", true, false},
        {"^A.", true, false},
        {"^A(1,)", true, false},
    };
    for (const ReferenceCase& c : cases) {
        EXPECT_EQ(IsReferenceAccepted(c.text), c.accepted) << c.text;
        EXPECT_EQ(isWellFormedReference(c.text), c.wellFormed) << c.text;
    }
}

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
