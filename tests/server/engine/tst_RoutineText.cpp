// $TEXT: lines by label, offset and routine, +0 for the routine's name, indirection, and
// the empty result for what does not exist.
#include "EngineFixture.h"

namespace oskra::server::test {

namespace {

class RoutineText : public EngineTest
{
protected:
    RoutineText()
    {
        storeRoutine("TX",
                     {"TX ; first line", "lab w 1", " ;; data", "", "here q $t(+0)_\"/\"_$t(+2)"});
        storeRoutine("OTHER", {"OTHER ;", "x ; x line"});
    }
};

} // namespace

TEST_F(RoutineText, LinesByEntryReference)
{
    struct Case
    {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"$t(lab^TX)", "lab w 1"},
        {"$t(lab+1^TX)", " ;; data"},
        {"$text(lab+2^TX)", ""}, // an empty line
        {"$t(+1^TX)", "TX ; first line"},
        {"$t(^TX)", "TX ; first line"},
        {"$t(+0^TX)", "TX"},
        {"$t(+6^TX)", ""}, // past the end
        {"$t(lab+9^TX)", ""},
        {"$t(nolabel^TX)", ""},
        {"$t(^NOSUCH)", ""},
        {"$t(x^OTHER)", "x ; x line"},
        {"$$here^TX", "TX/lab w 1"}, // without a routine: the running one
        {"$t(+1)", ""},              // a command line has no routine
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.expression), c.text) << c.expression;
}

TEST_F(RoutineText, Indirection)
{
    job->execute("s r=\"lab+1^TX\",l=\"lab\",n=\"TX\",o=1");
    EXPECT_EQ(value("$t(@r)"), " ;; data");
    EXPECT_EQ(value("$t(@l+o^TX)"), " ;; data");
    EXPECT_EQ(value("$t(@l^@n)"), "lab w 1");
    EXPECT_EQ(value("$t(+o^@n)"), "TX ; first line");
    job->execute("s r=\"lab+\"");
    EXPECT_EQ(errorOf("w $t(@r)"), "<SYNTAX>");
}

TEST_F(RoutineText, TextFollowsAnEditedRoutine)
{
    EXPECT_EQ(value("$t(lab^TX)"), "lab w 1");
    storeRoutine("TX", {"TX ;", "lab w 2"});
    EXPECT_EQ(value("$t(lab^TX)"), "lab w 2");
}

} // namespace oskra::server::test
