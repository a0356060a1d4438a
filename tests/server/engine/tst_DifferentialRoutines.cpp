// Routines that use $TEXT, $ETRAP, $ECODE, $ESTACK, $STACK and $QUIT, stored on both this
// engine (in ^ROUTINE) and the reference M implementation (fis-gtm), then called by the
// same command lines: their WRITE output must be identical. Ours run compiled. Only standard M is
// compared: the reference adds its own codes to $ECODE, so the cases look at single codes of it;
// levels are printed relative to the routine's entry, as the reference runs each case
// one level deeper than a request does. Skipped, with a message, where the reference is
// not installed.
#include "DifferentialFixture.h"

namespace oskra::server::test {

namespace {

struct RoutineSource
{
    std::string name;
    std::vector<std::string> lines;
};

// clang-format off
const std::vector<RoutineSource>& routines()
{
    static const std::vector<RoutineSource> sources = {
        {"LTEXT",
         {R"m(LTEXT ; text lines for $TEXT)m",
          R"m( ;; second line)m",
          R"m(lab w "x" ; at lab)m",
          R"m( w "y")m",
          R"m( q)m",
          R"m(t1 w $t(+0),"|",$t(+1),"|",$t(lab),"|",$t(lab+1),"|",$t(lab+5),"|",$t(nolab),"|",$t(^LTEXT),"|",$t(+2^LTEXT),"|",$t(lab+1^LTEXT),"|",$t(+0^LTEXT),"|",$t(^NOSUCH))m",
          R"m( q)m",
          R"m(t2 s r="lab+1",r2="+2^LTEXT",l="lab",o=1 w $t(@r),"|",$t(@r2),"|",$t(@l+o),"|",$t(@l^LTEXT),"|",$t(lab+o+1))m",
          R"m( q)m"}},
        {"LTRAP",
         {R"m(LTRAP ; error traps)m",
          R"m(a n $et,$es,b s b=$st,$et="w ""T"",$st-b,"":"",$es,"":"",$p($ec,"","",2),"";"" s:$st=b $ec=""""")m",
          R"m( d a1 w "a back;")m",
          R"m( q)m",
          R"m(a1 d a2 w "not;" q)m",
          R"m(a2 s x=1/0 w "not;" q)m",
          R"m(b n $et s $et="w ""trap:"",$p($ec,"","",2),"";"" s $ec=""""" d b1 w "cont;" d b2 w "cont2;" q)m",
          R"m(b1 w "b1;" s x=undef w "not;" q)m",
          R"m(b2 s x=^LTRAPNO(1) q)m",
          R"m(c w $$c1(),";",$$c2(),";" d c3 q)m",
          R"m(c1() q $q)m",
          R"m(c2() n $et s $et="w ""q="",$q,"";"" s $ec="""" q:$q 7 q" s x=1/0 q 1)m",
          R"m(c3 w $q,";" x "w $q,"";""" q)m",
          R"m(d n $et s $et="w ""outer:"",$p($ec,"","",2),"","",$ec["",M6,"","";"" s $ec=""""" d d1 w "back;" q)m",
          R"m(d1 n $et s $et="w ""inner;"" s y=nothere" d d2 w "not;" q)m",
          R"m(d2 s x=1/0 q)m",
          R"m(e n $et,b s b=$st,$et="w $st-b,"":"",$st($st),"":"",$st($st,""PLACE""),"":"",$st($st,""MCODE""),"":"",$st($st-1,""PLACE""),"":"",$st(-1)-b,"";"" s $ec=""""" d e1 q)m",
          R"m(e1 d e2 q)m",
          R"m(e2 s x=1/0 q)m",
          R"m(f n b s b=$st w $st(b+1),":",$st(b+1,"PLACE"),":",$$f1(),";" d  w ";" q)m",
          R"m( . w $st-b,":",$st($st),":",$st($st-1),":",$st($st,"PLACE"))m",
          R"m( q)m",
          R"m(f1() q $st($st)_"/"_$st($st,"PLACE"))m",
          R"m(g n $et s $et="w ""g:"",$ec,"";"" s $ec=""""" d g1 w "after;" q)m",
          R"m(g1 s $ec=",U12," w "not;" q)m",
          R"m(h() n $et s $et="g h1" s x=1/0 q 1)m",
          R"m(h1 w "h1:",$q,";" s $ec="" q 9)m",
          R"m(i n $et s $et="w ""i:"",$st-b,"","",$p($ec,"","",2),"";"" s $ec=""""" n b s b=$st,c="s x=1/0" x c w "i after;" q)m"}},
    };
    return sources;
}
// clang-format on

const std::vector<std::string>& cases()
{
    static const std::vector<std::string> lines = {
        // $TEXT by label, offset, routine and indirection
        "d t1^LTEXT",
        "d t2^LTEXT",
        // +n^ROU counts lines from 1; label+n from the label
        "d +3^LTEXT w \"|\" d lab+1^LTEXT",
        "g +4^LTEXT",
        // a trap left set runs at every level the error leaves, until one clears $ECODE
        "d a^LTRAP",
        // a trap that clears $ECODE lets the caller of the failed level go on
        "d b^LTRAP",
        // $QUIT, and QUIT with a value from the trap of an extrinsic
        "d c^LTRAP",
        // an error inside the trap code goes on to the next level out
        "d d^LTRAP",
        // $STACK inside the trap: the level, its place and line, and $STACK(-1)
        "d e^LTRAP",
        // $STACK without an error: DO, $$ and the dot block
        "d f^LTRAP",
        // SET $ECODE raises the error it names
        "d g^LTRAP",
        // GOTO in the trap moves the failed extrinsic's level; its QUIT gives the value
        "w $$h^LTRAP()",
        // an XECUTE is a level of its own
        "d i^LTRAP",
        // the trap of the command line's own level
        R"m(n $et s $et="w ""L"" s $ec=""""" d a2^LTRAP w "x")m",
    };
    return lines;
}

class DifferentialRoutines : public DifferentialTest
{
};

} // namespace

TEST_F(DifferentialRoutines, TrapsStackAndTextWriteTheSameAsTheReference)
{
    for (const RoutineSource& r : routines()) {
        ASSERT_TRUE(reference.addRoutine(r.name, r.lines)) << reference.error();
        storeRoutine(r.name, r.lines);
        ASSERT_EQ(job->compileRoutine(r.name), 0) << device.text; // the compiled code runs
    }
    std::vector<std::string> expected = reference.run(cases());
    ASSERT_EQ(expected.size(), cases().size()) << reference.error();
    for (std::size_t i = 0; i < cases().size(); ++i) {
        EXPECT_EQ(ours(cases()[i]), expected[i]) << "case: " << cases()[i];
        EXPECT_EQ(value("$ec"), "") << "case: " << cases()[i];
    }
}

} // namespace oskra::server::test
