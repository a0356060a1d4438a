// Global references with constant subscripts: what a transfer file's reference yields,
// which texts are refused (anything that would run code or is not one reference), and
// that the formatted text reads back to the same subscripts.
#include "mvalue/LiteralReference.h"

#include <gtest/gtest.h>

namespace oskra::mvalue {
namespace {

// The name is expected without its caret, and the subscripts as decoded bytes, with quotes removed
// and $C codes and joins worked out.
struct Accepted
{
    std::string text;
    std::string name;
    std::vector<std::string> subscripts;
};

TEST(LiteralReference, ReadsNameAndSubscripts)
{
    // A subscript may join string, number and $C parts with "_", so $CHAR(65)_1 gives A1. Commas
    // and parentheses inside quotes do not end a subscript, and a quoted "01" keeps its zero.
    const std::vector<Accepted> cases = {
        {"^A", "A", {}},
        {"^%Z1", "%Z1", {}},
        {"^X(1)", "X", {"1"}},
        {"^X(-1.5,.5)", "X", {"-1.5", ".5"}},
        {"^X(\"a\"\"b\")", "X", {"a\"b"}},
        {"^X(\"\")", "X", {""}},
        {"^X(\"a,b)\",2)", "X", {"a,b)", "2"}},
        {"^X(\"a\"_$C(1,255)_\"z\")",
         "X",
         {std::string("a\x01\xff"
                      "z")}},
        {"^X($c(0))", "X", {std::string(1, '\0')}},
        {"^X($CHAR(65)_1)", "X", {"A1"}},
        {"^X(\"01\")", "X", {"01"}},
        {std::string("^X(\"\x0d\x0a\xe9\")"), "X", {std::string("\x0d\x0a\xe9")}},
    };
    for (const Accepted& c : cases) {
        LiteralReferenceParse parsed = parseLiteralReference(c.text);
        // Must be an ASSERT, as the next lines dereference the reference.
        ASSERT_TRUE(parsed.reference) << c.text << ": " << parsed.error;
        EXPECT_EQ(parsed.reference->name, c.name) << c.text;
        EXPECT_EQ(parsed.reference->subscripts, c.subscripts) << c.text;
    }
}

TEST(LiteralReference, RefusesAnythingButConstants)
{
    // Numbers are accepted only in canonical form: 01, 1., 1.50, -0 and 1E3 are refused rather
    // than normalized, and so is the number of nineteen digits. $C takes single bytes, so 256 is
    // out. Text after the closing parenthesis is refused too, even one space.
    const std::vector<std::string> refused = {
        "",
        "X(1)",
        "^",
        "^1X",
        "^X(",
        "^X()",
        "^X(1",
        "^X(1))",
        "^X(1) ",
        "^X(a)",
        "^X(@a)",
        "^X($$F^R)",
        "^X($H)",
        "^X($C(256))",
        "^X($C(1)",
        "^X(\"a)",
        "^X(01)",
        "^X(1.)",
        "^X(1.50)",
        "^X(-0)",
        "^X(1E3)",
        "^X(1+1)",
        "^|\"USER\"|X(1)",
        "^[\"USER\"]X",
        "^X(1) s ^Y=1",
        "^X.Y",
        "^X(1234567890123456789)",
    };
    for (const std::string& text : refused) {
        LiteralReferenceParse parsed = parseLiteralReference(text);
        EXPECT_FALSE(parsed.reference) << text;
        EXPECT_FALSE(parsed.error.empty()) << text;
    }
}

TEST(LiteralReference, FormattedTextReadsBack)
{
    // The subscripts "01" and "1.0" look like numbers but must come back as the same text, so they
    // cannot be written bare: the parser refuses such forms. The last string gives its length of 6
    // because it starts with a NUL, which would otherwise end it.
    const std::vector<LiteralReference> cases = {
        {"A", {}},
        {"%G", {"1", "-2.5", "x\"y", "", "01", "1.0"}},
        {"B", {std::string("\x00\x01\r\n\"\xff", 6)}},
    };
    for (const LiteralReference& ref : cases) {
        for (const std::string& text :
             {formatLiteralReference(ref), formatPrintableReference(ref)}) {
            LiteralReferenceParse back = parseLiteralReference(text);
            ASSERT_TRUE(back.reference) << text << ": " << back.error;
            EXPECT_EQ(back.reference->name, ref.name);
            EXPECT_EQ(back.reference->subscripts, ref.subscripts) << text;
        }
        // The printable form holds no control byte: it fits one line of a file.
        for (const char c : formatPrintableReference(ref))
            EXPECT_GE(static_cast<unsigned char>(c), 32u) << formatPrintableReference(ref);
    }
    // Only canonical numbers go without quotes, and a quote inside a string is doubled. In the
    // printable form control bytes move out into $C parts, while the high byte 0xE9 stays in the
    // literal; a part that would be an empty literal before $C(13) is left out.
    EXPECT_EQ(formatLiteralReference({"X", {"1", "01", "a\"b"}}), "^X(1,\"01\",\"a\"\"b\")");
    EXPECT_EQ(formatPrintableReference({"X", {"1", "a\nb", std::string("\r\xe9", 2)}}),
              "^X(1,\"a\"_$C(10)_\"b\",$C(13)_\"\xe9\")");
}

} // namespace
} // namespace oskra::mvalue
