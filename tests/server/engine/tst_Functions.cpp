// Intrinsic functions as a table of expressions and their values: strings ($PIECE,
// $EXTRACT edge cases), numbers ($JUSTIFY, $FNUMBER), lists ($LIST and the SET forms),
// dates and times ($ZDATE, $ZTIME, $ZDATEH), patterns and $SELECT.
#include "EngineFixture.h"

#include "mvalue/MList.h"

using namespace oskra::mvalue;

namespace oskra::server::test {

namespace {

// Expression is M source and expected is the text of its value, so the form of a number counts: a
// fraction has to come out as ".1", not "0.1".
struct Case
{
    const char* expression;
    const char* expected;
};

class Functions : public EngineTest
{
protected:
    // A wrong value is reported with its expression and the loop goes on, so one run shows every
    // failing row of a table.
    void check(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(value(c.expression), c.expected) << c.expression;
    }
};

} // namespace

TEST_F(Functions, PieceAndExtractEdgeCases)
{
    // Range ends below 1 select nothing: pieces -1 to 2 of "a,b,c" give "a,b". $FIND answers the
    // position after its match, so "c" at 3 gives 4. In the long record the first comma is byte 61
    // and the b's fill bytes 62 to 71, so that piece lies across byte 64. $CHAR drops codes it
    // cannot make, here -1 and 256. $ZLA reads the low byte first, 1+2*256=513, and gives -1 for
    // anything but four bytes.
    check({
        {"$p(\"a,b,c\",\",\",2)", "b"},
        {"$p(\"a,b,c\",\",\",2,3)", "b,c"},
        {"$p(\"a,b,c\",\",\",5)", ""},
        {"$p(\"a,b,c\",\",\",0)", ""},
        {"$p(\"a,b,c\",\",\",-1,2)", "a,b"},
        {"$p(\"a,b,c\",\"\",1)", ""},
        {"$p(\"abc\",\",\")", "abc"},
        {"$p(\"a::b::c\",\"::\",3)", "c"},
        {"$p(\"a,b,c\",\",\",3,2)", ""},
        // Records longer than a short one, pieces on both sides of their 64th byte.
        {"$l($p($tr($j(\"\",60),\" \",\"a\")_\",bbbbbbbbbb,c\",\",\",2))", "10"},
        {"$p($tr($j(\"\",60),\" \",\"a\")_\",bbbbbbbbbb,c\",\",\",3)", "c"},
        {"$p($tr($j(\"\",100),\" \",\"a\")_\",z\",\",\",2)", "z"},
        {"$l($p($tr($j(\"\",100),\" \",\"a\"),\",\",1))", "100"},
        {"$e(\"hello\",2,3)", "el"},
        {"$e(\"hello\")", "h"},
        {"$e(\"hello\",-1)", ""},
        {"$e(\"hello\",0,2)", "he"},
        {"$e(\"hello\",5,1)", ""},
        {"$e(\"hello\",4,99)", "lo"},
        {"$l(\"a,b,c\",\",\")", "3"},
        {"$l(\"\",\",\")", "1"},
        {"$l(\"abc\",\"\")", "0"},
        {"$f(\"abcabc\",\"c\")", "4"},
        {"$f(\"abcabc\",\"c\",4)", "7"},
        {"$f(\"abc\",\"z\")", "0"},
        {"$f(\"abc\",\"\")", "1"},
        {"$tr(\"hello\",\"lo\",\"L\")", "heLL"},
        {"$tr(\"aab\",\"aa\",\"xy\")", "xxb"},
        {"$re(\"abc\")", "cba"},
        {"$a(\"A\")", "65"},
        {"$a(\"AB\",2)", "66"},
        {"$a(\"\")", "-1"},
        {"$c(72,105,-1,256)", "Hi"},
        {"$zla($c(1,2,0,0))", "513"},
        {"$zla($c(1,2,0))", "-1"},
    });
}

TEST_F(Functions, JustifyAndFnumberRoundInDecimal)
{
    // 1.005 is the telling row: as a binary double it lies just under 1.005 and would round to
    // 1.00, while decimal arithmetic gives 1.01. A negative number that rounds to zero loses its
    // sign, so -.001 becomes "0.00".
    check({
        {"$j(3.14159,8,2)", "    3.14"},
        {"$j(.5,0,2)", "0.50"},
        {"$j(-.5,6,1)", "  -0.5"},
        {"$j(\"ab\",5)", "   ab"},
        {"$j(1.005,0,2)", "1.01"},
        {"$j(9.995,0,2)", "10.00"},
        {"$j(-.001,0,2)", "0.00"},
        {"$j(12,0)", "12"},
        {"$fn(1234567.891,\",\",2)", "1,234,567.89"},
        {"$fn(-12,\"T\")", "12-"},
        {"$fn(5,\"+\")", "+5"},
        {"$fn(-5,\"P\")", "(5)"},
        {"$fn(-5,\"-\")", "5"},
    });
}

TEST_F(Functions, SetFormsOfPieceAndExtract)
{
    // Piece 5 of a two-piece value needs three more delimiters before the new text, hence
    // "a,b,,,e".
    EXPECT_EQ(run("s x=\"a,b\" s $p(x,\",\",5)=\"e\" w x"), "a,b,,,e");
    EXPECT_EQ(run("s x=\"a,b,c\" s $p(x,\",\",2,3)=\"z\" w x"), "a,z");
    // The KILL matters: y has to be undefined here, and SET then starts from an empty string.
    EXPECT_EQ(run("k y s $p(y,\"^\",2)=1 w y"), "^1");
    // Positions 4 and 5 do not exist in "abc", so they are filled with blanks before "z" lands at
    // 6.
    EXPECT_EQ(run("s x=\"abc\" s $e(x,6)=\"z\" w x"), "abc  z");
    EXPECT_EQ(run("s x=\"abc\" s $e(x,2,3)=\"\" w x"), "a");
    EXPECT_EQ(run("s x=\"abc\" s $e(x,2)=\"XY\" w x"), "aXYc");
    // The output runs together a=1, b=1, c=",2" and d=2. Both kinds of target may stand in one
    // parenthesised list.
    EXPECT_EQ(run("s (a,b)=1,($p(c,\",\",2),d)=2 w a,b,c,d"), "11,22");
}

TEST_F(Functions, Lists)
{
    // An omitted element such as the middle of $lb(1,,3) keeps its position but has no value:
    // $LISTDATA gives 0 and $LISTGET its default. The last two rows pin the byte layout: the
    // length byte counts itself and the type byte, so "ab" takes 4 bytes and 5 takes 3.
    check({
        {"$lb(1,\"a\")=$lb(1,\"a\")", "1"},
        {"$ll($lb(1,2,3))", "3"},
        {"$ll(\"\")", "0"},
        {"$li($lb(1,\"b\",3),2)", "b"},
        {"$li($lb(1,\"b\",3),-1)", "3"},
        {"$li($lb(1,\"b\",3))", "1"},
        {"$li($lb(1,\"b\",3),7)", ""},
        {"$li($lb(1,2,3),2,3)=$lb(2,3)", "1"},
        {"$lg($lb(1,,3),2,\"dft\")", "dft"},
        {"$lg($lb(1,,3),9)", ""},
        {"$ld($lb(1,,3),2)", "0"},
        {"$ld($lb(1,,3),3)", "1"},
        {"$lf($lb(\"a\",\"b\"),\"b\")", "2"},
        {"$lf($lb(\"a\",\"b\"),\"c\")", "0"},
        {"$li($lb(-1,-256,65536,1.5,\"007\"),1)", "-1"},
        {"$li($lb(-1,-256,65536,1.5,\"007\"),2)", "-256"},
        {"$li($lb(-1,-256,65536,1.5,\"007\"),3)", "65536"},
        {"$li($lb(-1,-256,65536,1.5,\"007\"),4)", "1.5"},
        {"$li($lb(-1,-256,65536,1.5,\"007\"),5)", "007"},
        {"$l($lb(\"ab\"))", "4"},
        {"$a($lb(5))", "3"},
    });
    // a long element uses the three-byte length form
    EXPECT_EQ(value("$l($li($lb($j(\"\",300)),1))"), "300");
    // A first byte of 0 marks the long form. It cannot be mistaken for a short length, which
    // counts its own byte and so is at least 1.
    EXPECT_EQ(value("$a($lb($j(\"\",300)))"), "0");
}

TEST_F(Functions, ListsReadAndWriteTheClientsBytes)
{
    // The client's TMList and the engine share one element codec: what one side writes
    // the other reads, decimals included, and both write the same bytes for the same list.
    const TMList client;
    // The monostate is an element without a value, the client's counterpart of an omitted
    // $LISTBUILD argument.
    job->setLocal("x", client.lb({std::int64_t{-70000}, 0.1, -1.5, std::monostate{},
                                  std::string("t"), std::int64_t{123456789012}}));
    check({
        {"$ll(x)", "6"},
        {"$li(x,1)", "-70000"},
        {"$li(x,2)", ".1"},
        {"$li(x,3)", "-1.5"},
        {"$ld(x,4)", "0"},
        {"$li(x,5)", "t"},
        {"$li(x,6)", "123456789012"},
        {"$li(x,2)+$li(x,3)", "-1.4"},
    });
    // The quoted "1.5" is a string in M, so the client is given a string too; a double would be
    // another kind of element.
    EXPECT_EQ(
        value("$lb(-70000,\"t\",,\"1.5\")"),
        client.lb({std::int64_t{-70000}, std::string("t"), std::monostate{}, std::string("1.5")}));
}

TEST_F(Functions, SetTargetsAreTheSettableFunctionsOfTheTable)
{
    // Every spelling of a settable function takes its own SET form; a function that is
    // not settable is no SET target.
    const std::pair<const char*, const char*> cases[] = {
        {"s x=\"a,b\" s $PIECE(x,\",\",2)=\"z\" w x", "a,z"},
        {"s x=\"a,b\" s $Piece(x,\",\",1)=\"z\" w x", "z,b"},
        {"s x=\"abc\" s $EXTRACT(x,2)=\"z\" w x", "azc"},
        {"s x=\"abc\" s $E(x)=\"z\" w x", "zbc"},
        {"s x=$lb(1,2) s $LIST(x,2)=\"z\" w $li(x,2)", "z"},
        {"s x=$lb(1,2) s $LI(x)=\"z\" w $li(x,1)", "z"},
    };
    for (const auto& [line, output] : cases)
        EXPECT_EQ(run(line), output) << line;
    // $L is $LENGTH, not a short form of $LIST, so it has to be refused although $LI is accepted.
    EXPECT_EQ(errorOf("s x=\"abc\" s $L(x)=2"), "<SYNTAX>");
    EXPECT_EQ(errorOf("s x=\"abc\" s $REVERSE(x)=2"), "<SYNTAX>");
}

TEST_F(Functions, SetFormOfList)
{
    // Storing at 4 in a two-element list creates element 3 without a value, which is the final 0.
    EXPECT_EQ(run("s l=$lb(1,2) s $li(l,4)=\"x\" w $ll(l),$li(l,4),$ld(l,3)"), "4x0");
    EXPECT_EQ(run("s l=$lb(1,2,3) s $li(l,2)=\"b\" w $li(l,1),$li(l,2),$li(l,3)"), "1b3");
    // With a range, the assigned value is itself a list whose elements replace the range: three
    // elements become two. The single position above stores its value as one element.
    EXPECT_EQ(run("s l=$lb(1,2,3) s $li(l,2,3)=$lb(\"x\") w $ll(l),$li(l,2)"), "2x");
    EXPECT_EQ(run("k l s $li(l,2)=5 w $ll(l),$ld(l,1)"), "20");
}

TEST_F(Functions, ListErrors)
{
    EXPECT_EQ(errorOf("w $li(\"abc\",1)"), "<LIST>");
    // Reading an element that exists without a value is an error, unlike reading past the end,
    // which gives an empty string.
    EXPECT_EQ(errorOf("w $li($lb(1,,3),2)"), "<NULL VALUE>");
}

TEST_F(Functions, DatesAndTimes)
{
    // Formats 1 and 2 shorten the year only for dates in the 1900s: 40000 gives "07/08/50" but
    // 60000 gives "04/10/2005". A fourth argument of 4 forces four digits. Time format 2 cuts the
    // seconds off without rounding, so 59 is "00:00". The last two rows read the clock, so only
    // the shape of the result is checked.
    check({
        {"$zd(1,3)", "1841-01-01"},
        // the forms the export headers and the object lists ask for, from a $H value
        {"$zd(\"67920,45296\",2,,4)", "16 Dec 2026"},
        {"$zd(\"67920,45296\",3)_\" \"_$zt($p(\"67920,45296\",\",\",2),2)", "2026-12-16 12:34"},
        {"$zd(36524,2,,4)_\"|\"_$zd(36524,2)", "31 Dec 1940|31 Dec 40"},
        {"$zt(86399,1)_\"|\"_$zt(0,2)_\"|\"_$zt(59,2)", "23:59:59|00:00|00:00"},
        {"$zd(47117,3)", "1970-01-01"},
        {"$zd(60000,3)", "2005-04-10"},
        {"$zd(60000,1)", "04/10/2005"},
        {"$zd(40000,1)", "07/08/50"},
        {"$zd(40000,1,,4)", "07/08/1950"},
        {"$zd(60000,2,,4)", "10 Apr 2005"},
        {"$zd(60000,8)", "20050410"},
        // day of the week, 0 for Sunday: $H 0 was a Thursday, 60000 a Sunday
        {"$zd(0,10)_$zd(1,10)_$zd(60000,10)_$zd(67920,10)", "4503"},
        {"$zd(\"60000,123\",3)", "2005-04-10"},
        {"$zd(67205,3)", "2024-12-31"},
        {"$zd(66899,3)", "2024-02-29"},
        {"$zt(3661,1)", "01:01:01"},
        {"$zt(3661,2)", "01:01"},
        {"$zt(46800,4)", "01:00PM"},
        {"$zt(0,3)", "12:00:00AM"},
        {"$zdh(\"2024-02-29\",3)", "66899"},
        {"$zdh(\"20050410\",8)", "60000"},
        {"$zdh(\"04/10/2005\")", "60000"},
        {"$zth(\"01:01:01\")", "3661"},
        {"$zd(+$h,3)?4N1\"-\"2N1\"-\"2N", "1"},
        {"$zt($p($h,\",\",2),1)?2N1\":\"2N1\":\"2N", "1"},
    });
    EXPECT_EQ(errorOf("w $zdh(\"2023-02-29\",3)"), "<ILLEGAL VALUE> *2023-02-29");
    // 86399 is the last second of a day, so 86400 is the first value out of range.
    EXPECT_EQ(errorOf("w $zt(86400)"), "<ILLEGAL VALUE> *86400");
}

TEST_F(Functions, PatternsAndSelect)
{
    // A pattern must cover the whole string. In the alternation "ab" fits the start of "abc" but
    // leaves the "c", so the second choice has to be tried as well. "1.N" needs at least one digit
    // and therefore rejects the empty string.
    check({
        {"\"abc\"?3L", "1"},
        {"\"ab1\"?2A1N", "1"},
        {"\"12\"?1.N", "1"},
        {"\"\"?1.N", "0"},
        {"\"a\"?1N", "0"},
        {"\"x-y\"?1A1\"-\"1A", "1"},
        {"\"ab\"?.E", "1"},
        {"\"abc\"?1(1\"ab\",1\"abc\")", "1"},
        {"\"2024-01-05\"?4N1\"-\"2N1\"-\"2N", "1"},
        {"\"a1b2\"?.(1A1N)", "1"},
        {"\"abc\"'?1N.E", "1"},
        {"$s(0:1,1:2)", "2"},
        {"$s(1:\"a\",1:\"b\")", "a"},
    });
    // $SELECT has no default: when no condition is true it raises an error instead of giving an
    // empty string.
    EXPECT_EQ(errorOf("w $s(0:1)"), "<SELECT>");
}

} // namespace oskra::server::test
