// Error processing: the codes errors leave in $ECODE, $ETRAP at each level an error
// leaves, $ZTRAP's GOTO to the level that set it, $ESTACK and NEW of the trap variables,
// $STACK after an error, $ZERROR, and the text of errors no trap clears.
#include "EngineFixture.h"

namespace oskra::server::test {

namespace {

class ErrorTraps : public EngineTest
{
protected:
    ErrorTraps()
    {
        storeRoutine("TR",
                     {
                         "TR ; traps",
                         "undef s x=nosuch q",
                         "div s x=1/0 q",
                         "deep d div q",
                         "zt s $zt=\"handler^TR\" d deep w \"not\" q",
                         "handler w \"handled:\",$p($ec,\",\",2) s $ec=\"\" q",
                         "ztloop n $zt s $zt=\"again^TR\" d div q",
                         "again w \"again;\" d div q",
                         "both s $zt=\"handler^TR\",$et=\"w \"\"et\"\" s $ec=\"\"\"\"\" d div q",
                         "inner n $zt s $zt=\"handler^TR\" q",
                         "outer d inner d div q",
                         "es n $es w $es d es1 q",
                         "es1 w $es,$st-$es q",
                         "newet n $et s $et=\"w 1\" q",
                         "where w $st(1,\"PLACE\"),$st(1,\"ECODE\") q",
                         "showec w $ec s $ec=\"\" q",
                     });
    }

    // Output of a command line whose trap writes $ECODE and clears it.
    std::string trapped(const std::string& line)
    {
        return run("n $et s $et=\"w $ec s $ec=\"\"\"\"\" " + line);
    }
};

} // namespace

TEST_F(ErrorTraps, ErrorsLeaveTheirStandardCodeInEcode)
{
    struct Case
    {
        const char* line;
        const char* ecode;
    };
    const Case cases[] = {
        {"s x=nosuch", ",M6,"},
        {"s x=^nosuch(1)", ",M7,"},
        {"s x=1/0", ",M9,"},
        {"s x=5#0", ",M9,"},
        {"x \"s x=1/0\"", ",M9,"},
        {"s c=\"d div^TR\" x c", ",M9,"},
        {"s x=$s(0:1)", ",M4,"},
        {"d nolabel^TR", ",M13,"},
        {"d undef^TR", ",M6,"},
        {"s x=$zbogus", ",M8,"},
        {"zbogus 1,2", ",ZCOMMAND,"},
        {"s x=$zbogus(1)", ",ZFUNCTION,"},
        {"d ^NOROUTINE", ",ZNOROUTINE,"},
        {"s $ec=\",U42,\"", ",U42,"},
        {"s $ec=\"bad\"", ",M101,"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trapped(c.line), c.ecode) << c.line;
}

TEST_F(ErrorTraps, UntrappedErrorsKeepTheirTextAndAreRemembered)
{
    EXPECT_EQ(errorOf("d undef^TR"), "<UNDEFINED>undef^TR *nosuch");
    EXPECT_EQ(value("$ec"), ",M6,");
    EXPECT_EQ(value("$ze"), "<UNDEFINED>undef^TR *nosuch");
    EXPECT_EQ(value("$st(1,\"PLACE\")"), "undef^TR");
    EXPECT_EQ(value("$st(1,\"MCODE\")"), "undef s x=nosuch q");
    EXPECT_EQ(value("$st(1,\"ECODE\")"), ",M6,");
    EXPECT_EQ(value("$st(-1)"), "1");
    // a running level is shown as it is now, with the errors it had
    EXPECT_EQ(run("d where^TR"), "where^TR,M6,");
    // a second error adds its code; clearing $ECODE forgets the stack of the first
    EXPECT_EQ(errorOf("d deep^TR"), "<DIVIDE>div^TR");
    EXPECT_EQ(value("$ec"), ",M6,M9,");
    EXPECT_EQ(value("$st(2,\"ECODE\")"), ",M9,");
    job->execute("s $ec=\"\"");
    EXPECT_EQ(value("$st(-1)"), "0");
    EXPECT_EQ(value("$st(1,\"PLACE\")"), "");
    EXPECT_EQ(errorOf("s $ec=\",U1,\""), "<ECODE> *,U1,");
}

TEST_F(ErrorTraps, EtrapRunsAtEveryLevelUntilEcodeIsClear)
{
    // not cleared: the trap runs at both levels of deep^TR and at the command line's
    device.text.clear();
    EXPECT_EQ(errorOf("n $et s $et=\"w $st,\"\";\"\"\" d deep^TR"), "<DIVIDE>div^TR");
    EXPECT_EQ(device.text, "2;1;0;");
    job->execute("s $ec=\"\"");
    // cleared at the top: the command line goes on after the DO
    EXPECT_EQ(run("n $et s $et=\"s:$st=1 $ec=\"\"\"\"\" d deep^TR w \"on\""), "on");
    // trap code that fails passes the error on to the next level, which then traps it
    EXPECT_EQ(run("n $et s $et=\"w $st s:$st=1 $ec=\"\"\"\" i $st=2 w x\" d deep^TR w $st"), "210");
    // the trap's own syntax error is an error of the trap too, up to the command line
    EXPECT_EQ(errorOf("n $et s $et=\"w (\" d div^TR"), "<SYNTAX>");
    job->execute("s $ec=\"\"");
    // GOTO in the trap: from a command line it runs the target; an XECUTE cannot be left
    EXPECT_EQ(run("n $et s $et=\"g showec^TR\" s x=1/0 w \"not\""), ",M9,");
    EXPECT_EQ(run("n $et s $et=\"g showec^TR\" s c=\"s x=1/0\" x c w \"not\""), ",M9,ZCOMMAND,");
    // a trap that fails the same way at every level it opens ends as a full stack
    EXPECT_EQ(errorOf("n $et s $et=\"d div^TR\" d div^TR"),
              "<FRAMESTACK>div^TR *nested error traps");
    job->execute("s $ec=\"\"");
}

TEST_F(ErrorTraps, NewRestoresTheTrapsAndEstackCountsFromIt)
{
    EXPECT_EQ(run("s $et=\"w 0\" d newet^TR w $et s $et=\"\""), "w 0");
    EXPECT_EQ(run("d es^TR"), "011");
    EXPECT_EQ(run("w $es d es1^TR"), "010");
    EXPECT_EQ(errorOf("n $zbogus"), "<SVNOTFOUND> *$ZBOGUS");
    job->execute("s $ec=\"\"");
}

TEST_F(ErrorTraps, ZtrapGoesToItsEntryAtTheLevelThatSetIt)
{
    EXPECT_EQ(run("d zt^TR w \";\",$ec=\"\""), "handled:M9;1");
    job->execute("s $zt=\"\"");
    device.text.clear();
    // a second error before $ECODE is cleared is not trapped there again
    EXPECT_EQ(errorOf("d ztloop^TR"), "<DIVIDE>div^TR");
    EXPECT_EQ(device.text, "again;");
    job->execute("s $ec=\"\",$zt=\"\"");
    // $ETRAP comes first when both are set
    EXPECT_EQ(run("d both^TR"), "et");
    job->execute("s $et=\"\",$zt=\"\"");
    // NEW $ZTRAP in a frame that ended: the caller's (empty) trap is back
    EXPECT_EQ(errorOf("d outer^TR"), "<DIVIDE>div^TR");
    EXPECT_EQ(value("$zt"), "");
    job->execute("s $ec=\"\"");
    // set on the command line: the GOTO runs from there
    EXPECT_EQ(run("s $zt=\"handler^TR\" d deep^TR w \"not\""), "handled:M9");
    EXPECT_EQ(errorOf("s $zt=\"nowhere^TR\" d div^TR"), "<NOLINE> *nowhere^TR");
    job->execute("s $ec=\"\",$zt=\"\"");
}

TEST_F(ErrorTraps, QuitAndStackOutsideErrors)
{
    storeRoutine("QS", {"QS ;", "ext() q $q_$st($st)_$st", "do w $q,$st($st),$st q", "blk() d  q 1",
                        " . w $q,$st", " q"});
    EXPECT_EQ(run("w $$ext^QS()"), "1$$1");
    EXPECT_EQ(run("d do^QS"), "0DO1");
    EXPECT_EQ(run("w $$blk^QS()"), "021");
    EXPECT_EQ(run("x \"w $st($st),$st\""), "XECUTE1");
    EXPECT_EQ(run("w $q,$st,$st(0),\"|\",$st(0,\"PLACE\"),\"|\",$st(0,\"MCODE\")"),
              "00|@|w $q,$st,$st(0),\"|\",$st(0,\"PLACE\"),\"|\",$st(0,\"MCODE\")");
    EXPECT_EQ(errorOf("w $st(1,\"bogus\")"), "<FUNCTION> *$STACK(,bogus)");
}

} // namespace oskra::server::test
