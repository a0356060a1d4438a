// The same standard M command lines run on this engine and on the reference M
// implementation (fis-gtm); their WRITE output must be identical. Skipped, with a
// message, where the reference is not installed. Only standard M is compared here: the
// $LIST functions, $ZDATE formats and the structured variables have their own tests.
#include "DifferentialFixture.h"

namespace oskra::server::test {

namespace {

// Runs one table of M lines on the reference and on this engine and compares what they write, so
// the reference, not a literal kept here, decides what is right. The reference takes the whole
// table in a single run and returns one string per entry, in table order; the engine then runs the
// entries one at a time through ours(). The position in the table is the link between the two
// results. On the reference the locals, ^dt and ^du are killed before each entry, so an entry that
// sets another global has to kill it itself, as the one using ^d does.
const std::vector<std::string>& cases()
{
    // Raw strings let the quotes and backslashes of M stand as typed. Literals with no comma
    // between them join into one entry, so a forgotten comma merges two cases without a compile
    // error. A "\n" between literals makes an entry of two routine lines, and the second starts
    // with a space because it has no label. The break is needed where IF or FOR would govern the
    // rest of its own line: after i 0 an ELSE on the same line would not be reached, and a loop
    // that fills an array has to end before the walk over it begins.
    static const std::vector<std::string> lines = {
        // numbers and their canonic forms
        R"m(w +"1.50",",",.5,",",-0,",",1E3,",",+"1E3",",",+"-.5000",",",+"abc",",",+"12abc")m",
        R"m(w +"--3",",",+"+-2",",",+"007",",",+".",",",+"2E-3",",",+"1E",",",-"3x")m",
        R"m(w 1/3,",",-7\2,",",7\-2,",",-7#3,",",7#-3,",",-7#-3,",",2**10,",",2**-1,",",.1+.2)m",
        R"m(w 10/4,",",123456789012345678*10,",",1/7,",",5.5#2,",",7.9\1,",",1E18+1)m",
        // 18 significant digits, cut rather than rounded, after every operation
        R"m(w 2/3,",",-2/3,",",100/3,",",1E-20/3,",",1/3*3,",",2/3*3,",",1/9*9,",",22/7*7)m",
        R"m(w 1/3+1/3,",",7/3-2,",",10/3+1,",",.1+.2-.3,",",.3,",",-1/7,",",.000001/3)m",
        R"m(w 123456789012345678901,",",1234567890123456789*3,",",.1234567890123456789)m",
        R"m(w 12345678901234567890/7,",",5.123456789012345678999,",",12345678901234567.8)m",
        R"m(w 123456789*987654321,",",123456789012*987654321012,",",1E25/3,",",2**62)m",
        R"m(w 999999999999999999+1,",",99999999999999999.9+1,",",1E18,",",10**20,",",1.5*1.5)m",
        R"m(w -7/3+2,",",1-.000000000000000001,",",-.5-.25,",",3.3*3,",",0-2/3,",",-2/3*-3)m",
        R"m(w 7.5\2,",",-7.5#2,",",1.1**2,",",10**-2,",",1/3#1,",",2/3\.1,",",1E17+.5)m",
        R"m(w 1.23456789012345678E-5*3,",",123456789.123456789+1,",",.5**3,",",3**-1)m",
        R"m(w -1.5**2,",",100000000000000000*100,",",1E19/7)m",
        R"m(w 1+2*3-4/2,",",1.0=1,",","1.0"=1,",",+"1.0"=1,",",5_"x",",",'"",",",+"")m",
        R"m(w "a"<"b",2>10,"10"]"9","10"]]"9","a"]]"10",3[1,"abc"["",'1,'0,1&0,0!2)m",
        R"m(w 3'<2,3'>2,"a"'="b","ab"'["c","a"']"b","a"']]"b",-"-0")m",
        // number and string round trips, as loops and in-place operands meet them
        R"m(w 1E3_"|"_.10_"|"_-0_"|"_1.0_"|"_"01"_"|"_+"01"_"|"_("01"=1)_"|"_(+"01"=1))m",
        R"m(w "2abc"+0,"|","2abc"*3,"|","-2abc"-1,"|","1E2abc"+0,"|",".5.5"+0,"|","1e3"+0)m",
        R"m(w 1E46,"|",1E-60,"|",-1E-5,"|",123456789012345678901234,"|",-999999999999999999-1)m",
        R"m(w 1E-43,"|",1E-44,"|",1.5E-43,"|",-3E-44,"|",1E-30*1E-30,"|",1E-40/1E5,"|",.1E-42)m",
        R"m(s x=5,y="05" w x_x,",",x+x,",",x*x,",",x=x,",",y=x,",",y+0=x,",",x-y,",",-y)m",
        R"m(s x="1.50",y=.5 w x+y,",",x_y,",",x>y,",",y<x,",",x*2,",",x\1,",",x#1)m",
        R"m(s s=0 f i=1:1:10 s s=s+i,t=s_"" w s,"|",t,"|",i)m",
        R"m(s s=999999999999999990 f i=1:1:12 s s=s+1 w s,";")m",
        R"m(s s=.1 f i=1:1:5 s s=s+.2 w s,";")m",
        // integers carried from operator to operator, and where they meet text
        R"m(s x="012",y="-0",z="1.0" w x+1,",",-y,",",y+0,",",z+1,",",x*y,",",-x,",",+x,",",x#5)m",
        R"m(s x=-7,y=2 w x\y+1,",",x#y,",",-x#-y,",",x\-y,",",x*-y-1,",",x-y*3#4,",",-(x+y))m",
        R"m(w 999999999*1000000000+1,",",(999999999999999999+1)-1,",",-999999999999999999-1+1)m",
        R"m(s a="3x",b=" 4" w a+1,",",b+1,",",a*b,",",$l(a)+$l(b),",",$l(a_b)#4,",",-$l(""))m",
        R"m(s s=0 f i=1:1:6 s s=s+$l($p("a,bb,ccc",",",i#3+1)) w s,";")m",
        R"m(s n=5 i n>4,n<6,n'=4,"5"=n,n]4 w "y" w:n+1>10 "z" w:-n<-4 "w",$s(n#2:"odd",1:"even"))m",
        R"m(s x=2.5,y=4 w x*y,",",y/x,",",x\1+y,",",y**2+1,",",x#1*y,",",1.5+1.5-3)m",
        // arithmetic results stored as numbers and read back as text, in every kind of target
        R"m(s x=+"012",y=-"0",z="012",(a,b(2),^d)=3+4,c(a)=a*-2 w x,y,z,a,b(2),^d,c(7),$l(c(7)) k ^d)m",
        R"m(s v="a,b" s $p(v,",",2)=2+3,w(1)=10\3,w(2)=-7#3 m m=w w v,";",m(1)_m(2),";",$o(w(""),-1))m",
        R"m(s t=0 f i=1:1:3 s t=t+i,u(t)=t*t w:i=3 $d(u(6)),u(6),"|",$e(t,1),"|",t_t,"|",t=6,"|",t]5)m",
        // integer FOR loops, and the body changing the loop variable under them
        R"m(f i=1:1:10 s:i=3 i=7 w i,";")m",
        R"m(f i=1:1:5 s:i=2 i=2.5 w i,";")m",
        R"m(f i=999999999999999998:1 w i,";" q:i>999999999999999999)m",
        R"m(f i=10:-3:-5 w i,";")m",
        R"m(f i=1:.5:3 w i,";")m",
        R"m(f i="3x":1:5 w i,";")m",
        R"m(f i=5:-1 q:i<2  w i,";")m",
        R"m(f a(1)=1:2:7 w a(1),";")m",
        R"m(f i=1:1:3 s i=i_"" w i)m",
        R"m(f i=-2:1:2,7:1:8,"x" w i,";")m",
        R"m(f i=3:1:2 w i)m",
        // $PIECE: several-character delimiters, positions out of range and not integers
        R"m(w $p("a::b::c","::",2,3),"|",$p("a::b",":::"),"|",$p("ab","ab",1),"|")m"
        R"m(,$p("abab","ab",2),"|",$p("abab","ab",3),"|",$p("aaa","aa",2))m",
        R"m(w $p("a,b",",",3,2),"|",$p("a,b",",",-5,1),"|",$p("a,b,c",",",1.9),"|",)m"
        R"m($p("a,b,c",",","2x"),"|",$p("a,b,c",",","2.9",3),"|",$p("a,b,c",",",1E0))m",
        R"m(s x="" s $p(x,"::",3)="z" w x,"|" s $p(x,"::",1)="y" w x)m",
        R"m(w $p($p("a,b;c,d",";",2),",",$l($p("x,y",",",1,2),",")),$e("hello",1.5,"3abc"))m",
        // NEW and KILL under loops, and $ORDER over locals changed while it walks
        R"m(s a=0 f i=1:1:3 x "n a s a=i w a" w a)m",
        R"m(f i=1:1:4 s b(i)=i k:i#2 b(i) w $d(b(i)),$d(b))m",
        R"m(s a=1 f i=1:1:3 k a s a=i w a w:i=3 $d(a))m",
        R"m(f i=1:1:5 s c(i)=i)m"
        "\n"
        R"m( s n="" f  s n=$o(c(n)) q:n=""  k c(n) w n,$d(c),";")m",
        R"m(f i=1:1:5 s c(i)=i)m"
        "\n"
        R"m( s n="" f  s n=$o(c(n)) q:n=""  s c(n-.5)=1 w n,";")m",
        R"m(f i=1:1:3 s d(i)=i)m"
        "\n"
        R"m( s n="" f  s n=$o(d(n),-1) q:n=""  k:n=2 d  w n,";")m",
        R"m(s a=1 x "n a s a=2 x ""k a"" w $d(a)" w a)m",
        R"m(f i=1:1:3 s e=$g(e)_i k:i=2 e w $g(e),";")m",
        // strings
        R"m(w $p("a,b,c",",",2),$p("a,b,c",",",2,3),"|",$p("a,b,c",",",5),"|",$p("a,b,c",",",0))m",
        R"m(w $p("a,b,c",",",-1,2),"|",$p("a,b,c","",1),"|",$p("abc",","),"|",$p("a::b::c",)m"
        R"m("::",3))m",
        R"m(s x="a,b" s $p(x,",",5)="e" w x s $p(x,",",2,3)="z" w "|",x)m",
        R"m(s $p(y,"^",2)=1 w y)m",
        R"m(s x="abc" s $e(x,6)="z" w x,"|" s $e(x,2,3)="" w x s $e(x,2)="XY" w "|",x)m",
        R"m(w $e("hello",2,3),$e("hello",-1),"|",$e("hello"),$e("hello",5,1),"|",$e("hello",4,)m"
        R"m(99))m",
        R"m(w $e("hello",0,2),$l("abc"),$l("a,b,c",","),$l("",","),$l("abc",""))m",
        R"m(w $f("abcabc","c"),$f("abcabc","c",4),$f("abc","z"),$f("abc",""))m",
        R"m(w $j(3.14159,8,2),"|",$j(.5,0,2),"|",$j(-.5,6,1),"|",$j("ab",5),"|",$j(1.005,0,2))m",
        R"m(w $j(9.995,0,2),"|",$j(-.001,0,2),"|",$j(12,0),"|",$j(-3,5))m",
        R"m(w $tr("hello","lo","L"),$tr("aab","aa","xy"),$re("abc"),$a("A"),$a("AB",2),$a(""))m",
        R"m(w $c(72,105),$fn(1234567.891,",",2),"|",$fn(-12,"T"),"|",$fn(5,"+"),"|",$fn(-5,"P"))m",
        R"m(w $fn(-5,"-"),"|",$fn(.5,"",2),"|",$fn(1234,","))m",
        R"m(w "abc"?3L,"ab1"?2A1N,"12"?1.N,""?1.N,"a"?1N,"x-y"?1A1"-"1A,"ab"?.E)m",
        R"m(w "abc"?1(1"ab",1"abc"),"a1b2"?.(1A1N),"abc"'?1N.E,"A"?1U,"a"?1U,"."?1P,$c(9)?1C)m",
        R"m(w $s(0:1,1:2),$s(1:"a",1:"b"))m",
        // variables, collation, $ORDER and $QUERY
        R"m(s a(1)=1,a(2)=2,a(10)=3,a(1,1)=4,a("x")=5,a(-1)=6,a(-1.5)=7,a(.5)=8,a("1E2")=9,)m"
        R"m(a("01")=0,a(" ")=1 s s="" f  s s=$o(a(s)) q:s=""  w s,";")m",
        R"m(s a(1)=1,a(2)=2,a(10)=3,a("x")=5,a(-1)=6,a(.5)=8,a("01")=0 s s="" f  s s=$o(a(s),)m"
        R"m(-1) q:s=""  w s,";")m",
        R"m(s a(1)=1,a(2)=2,a(1,1)=3,a("x")=4,a(-1)=5 s s="a" f  s s=$q(@s) q:s=""  w s,"=",@s,)m"
        R"m(";")m",
        R"m(s ^dt(1)=1,^dt(2)=2,^dt(10)=3,^dt(1,1)=4,^dt("x")=5,^dt(-1.5)=7,)m"
        R"m(^dt(.5)=8 s s="" f  s s=$o(^dt(s)) q:s=""  w s,";")m",
        R"m(s ^dt(1)=1,^dt(2)=2,^dt(1,1)=3,^dt("x")=4 s s="^dt" f  s s=$q(@s) q:s=""  w s,"=",)m"
        R"m(@s,";")m",
        R"m(s ^dt(1)=1,^dt(2)=2,^dt(10)=3 s s="" f  s s=$o(^dt(s),-1) q:s=""  w s,";")m",
        R"m(s a(1)=1,a(1,2)=1 w $d(a),$d(a(1)),$d(a(1,2)),$d(a(3)),$d(b))m",
        R"m(s ^dt(1)=1,^dt(1,2)=1 w $d(^dt),$d(^dt(1)),$d(^dt(1,2)),$d(^dt(3)),$d(^du))m",
        R"m(s x=5 w $g(x),$g(y,"d"),$g(z),"|",$na(a(1,"x",2)),$na(a(1,"x"),1),$na(^dt(1+1,)m"
        R"m("q""")))m",
        R"m(w $ql("a(1,""x"")"),$qs("^a(1,""x"")",2),$qs("^a(1,""x"")",0),$qs("a(1)",3))m",
        R"m(w $o(a("")),"|",$o(^dt("")),"|",$g(^dt(1),"none"))m",
        R"m(w $i(cnt),$i(cnt),$i(cnt,5),$i(^dt("c"),2.5),$i(^dt("c"),-1))m",
        R"m(s ^dt(1,2)=3 w ^(2),"|" s ^(3)=4 w ^dt(1,3))m",
        // indirection
        R"m(s x="y",y=3 w @x,@"y+1" s @x=4 w y s z="a" s @z@(1)=9 w a(1))m",
        R"m(s z="a(1)" s @z@(2)=9 w a(1,2) s x="b=5" s @x w b)m",
        R"m(s x="a,b",a=1,b=1 k @x w $d(a),$d(b) s x="""hi""" w @x)m",
        R"m(s r="^dt(1)" s @r=5 w ^dt(1),$d(@r))m",
        R"m(s v="i" f @v=1:1:2 w i)m",
        // commands
        R"m(f i=1:2:7 w i)m",
        R"m(f i=5:-1:3 w i)m",
        R"m(f i=1:1:0 w i)m",
        R"m(f i=1,2,"a" w i)m",
        R"m(f i=1:1 q:i>3  w i)m",
        R"m(f i=.5:.25:1 w i," ")m",
        R"m(f i=1:1:3,7,9:1:10 w i)m",
        R"m(s i=0 f  s i=i+1 q:i>3  w i)m",
        R"m(f i=1:1:3 f j=1:1:2 w i*j)m",
        R"m(f i=1:1:5 s i=i+1 w i)m",
        R"m(f i=1:1:3 w i i i=2 q)m",
        R"m(f i=1:1:3 w i w "-")m",
        R"m(i 1 w "y")m",
        R"m(i 0 w "y")m",
        R"m(i 1,0 w "y")m",
        R"m(s x=0 w:x "a" w:'x "b")m",
        R"m(i 0 w 1)m"
        "\n"
        R"m( e  w "else")m",
        R"m(i 1 w $t)m",
        R"m(s a=1,b=2 k a w $d(a),$d(b))m",
        R"m(s a=1,b=2,c=3 k (a) w $d(a),$d(b),$d(c))m",
        R"m(s a(1)=1,a(1,2)=1 k a(1,2) w $d(a(1)),$d(a))m",
        R"m(s a=1 x "n a s a=2 w a" w a)m",
        R"m(s a=1,b=1 x "n (a) s a=3,b=3" w a,b)m",
        R"m(s a(1)=1,a(1,2)=3 m b(5)=a w b(5,1),b(5,1,2),$d(b(5)))m",
        R"m(s ^dt(1)=1,^dt(2)=2 m ^du=^dt w ^du(1),^du(2),$d(^du))m",
        R"m(x "s q=5 w q")m",
        R"m(x "w 1","w 2":0,"w 3")m",
        R"m(x "f i=1:1 q:i>2  w i" w "|")m",
        R"m(s (a,b)=1,($p(c,",",2),d)=2 w a,b,c,d)m",
        R"m(w "ab",?5,"c",!,"d",?1,"e",$x)m",
        R"m(w *65,*66)m",
        R"m(s a(1)=1,a("x",2)="q""z",b=2 zwrite a,b)m",
        R"m(l +^dt(1) l +^dt(1):0 w $t l -^dt(1) l -^dt(1) l ^dt(2):1 w $t l)m",
    };
    // The table is built on the first call and lives until the program ends, so index i means the
    // same entry in the run, in the count check and in the comparison. Entries can be added
    // anywhere, since no code refers to one by a fixed number. As an example of what they probe, f
    // i=1:1:10 s:i=3 i=7 w i,";" gives 1;2;7;8;9;10; because FOR adds its step to the current
    // value of the variable. An engine that kept a private counter would go on with 4 after the 7.
    return lines;
}

// Nothing is added here, as reference and ours() are inherited; the subclass gives the test its
// own suite name.
class Differential : public DifferentialTest
{
};

} // namespace

TEST_F(Differential, StandardMWritesTheSameAsTheReference)
{
    // One call covers the whole table, so the reference compiles and starts a single routine.
    // Entry i becomes the text under label c<i>, and its result is what was written up to the next
    // marker. An entry that writes nothing, such as i 0 w "y", still gets its own empty string and
    // keeps the later ones in place. The new line written after each marker also sets $X back to
    // 0, which entries using ?5 or $x depend on.
    std::vector<std::string> expected = reference.run(cases());
    // A run that stops early returns an empty list, so the loop below would read past its end; the
    // fatal check leaves the test first. The message names the case at which the reference stopped
    // and what it had written, and one such entry costs the results of the whole table.
    ASSERT_EQ(expected.size(), cases().size()) << reference.error();
    // Strings are compared exactly, spaces and line ends included. A difference does not stop the
    // loop, so one run shows every entry that disagrees, each with its M text. For the two-line
    // entry i 0 w 1 with e  w "else" below it, the first line sets $TEST to 0 and writes nothing,
    // the second finds that 0, and both sides have to give else.
    for (std::size_t i = 0; i < cases().size(); ++i)
        EXPECT_EQ(ours(cases()[i]), expected[i]) << "case: " << cases()[i];
}

} // namespace oskra::server::test
