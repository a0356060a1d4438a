// Compiling routines into ^rOBJ and running them from there: the error lines of a
// compile, what runs after the source changes, objects of another format or damaged ones,
// a routine too large for an object, and a compile while another job runs the routine.
#include "EngineFixture.h"

#include "server/engine/internal/ObjectCode.h"
#include "server/engine/internal/Parser.h"

#include <atomic>
#include <thread>

namespace oskra::server::test {

namespace {

// Stores routine source, compiles it through the job and checks both the bytes in ^rOBJ and which
// code a later call runs. Source runs while there is no object; once there is one it wins until
// the next successful compile. The damage tests write altered bytes straight into ^rOBJ or hand
// them to the decoder, and the last test compiles while a second job keeps calling the routine.
class Compiler : public EngineTest
{
protected:
    // What a compile wrote, with its line ends as "\n", and the number it returned.
    std::pair<int, std::string> compile(const std::string& name)
    {
        // Drops what earlier requests wrote, so that the text returned belongs to this compile
        // alone.
        device.text.clear();
        int errors = job->compileRoutine(name);
        std::string out;
        for (char c : device.text)
            if (c != '\r')
                out += c;
        return {errors, out};
    }

    std::string object(const std::string& name)
    {
        // A missing node and an empty one both come back as an empty string, which the tests read
        // as no object.
        return store.get("USER", "rOBJ", {name}).value_or("");
    }
};

// CRC-32 of IEEE 802.3 (reflected, all ones in and out), computed here bit by bit.
std::uint32_t crc32Ieee(std::string_view bytes)
{
    std::uint32_t crc = 0xffffffff;
    for (char b : bytes) {
        // The cast keeps bytes above 127 from being sign-extended into the upper bits of the sum.
        crc ^= static_cast<unsigned char>(b);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

struct ErrorCase
{
    std::vector<std::string> lines;
    int errors;
    std::string output;
};

TEST_F(Compiler, ReportsEveryErrorWithItsLineOffsetFromZero)
{
    // Line offsets count from 0 at the first line, columns from 1. The text " s x=(1+2" has nine
    // characters, so column 10 is just past its end, where the closing parenthesis is missed. The
    // second case shows that a compile goes on after an error and counts all three. Each case
    // needs at least two lines, because the failure messages print lines[1].
    const std::vector<ErrorCase> cases = {
        {{"ABC ; fine", " s x=(1+2", " w x", " q"},
         1,
         " ERROR: 1^ABC <SYNTAX> at column 10:  s x=(1+2\n"},
        {{"ABC", " w \"open", " s =1", "L1 q", "L1 q"},
         3,
         " ERROR: 1^ABC <SYNTAX> at column 9:  w \"open\n"
         " ERROR: 2^ABC <SYNTAX> at column 4:  s =1\n"
         " ERROR: 4^ABC duplicate label L1 at column 1: L1 q\n"},
        {{"ABC(a,", " q"}, 1, " ERROR: 0^ABC <SYNTAX> at column 7: ABC(a,\n"},
    };
    for (const ErrorCase& c : cases) {
        storeRoutine("ABC", c.lines);
        auto [errors, output] = compile("ABC");
        EXPECT_EQ(errors, c.errors) << c.lines[1];
        EXPECT_EQ(output, c.output) << c.lines[1];
        EXPECT_EQ(object("ABC"), "") << "a failed compile stores no object";
    }
    auto [errors, output] = compile("NOSUCH");
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(output, " ERROR: 0^NOSUCH <NOROUTINE> no source for ^NOSUCH in USER\n");
}

TEST_F(Compiler, ErrorLinesAreWhatGoToLineReads)
{
    // piece 1 at ":" is " ERROR", piece 3 at " " is offset^routine
    storeRoutine("GOTO", {"GOTO", " q", " s x=", " q"});
    auto [errors, output] = compile("GOTO");
    ASSERT_EQ(errors, 1);
    EXPECT_EQ(output.substr(0, output.find(':')), " ERROR");
    // The search starts at 1 to pass the leading space, so it stops at the one after "ERROR:".
    // What follows, up to the next space, is the third piece: 2^GOTO.
    std::string third = output.substr(output.find(' ', 1) + 1);
    third = third.substr(0, third.find(' '));
    EXPECT_EQ(third, "2^GOTO");
}

TEST_F(Compiler, CompiledCodeRunsUntilTheNextCompile)
{
    storeRoutine("VER", {"VER w \"one\" q"});
    EXPECT_EQ(run("d ^VER"), "one") << "never compiled: runs from its source";
    storeRoutine("VER", {"VER w \"two\" q"});
    EXPECT_EQ(run("d ^VER"), "two") << "a saved source is picked up while uncompiled";
    EXPECT_EQ(compile("VER").first, 0);
    storeRoutine("VER", {"VER w \"three\" q"});
    EXPECT_EQ(run("d ^VER"), "two") << "compiled: the object runs, not the newer source";
    EXPECT_EQ(compile("VER").first, 0);
    EXPECT_EQ(run("d ^VER"), "three");
    // the object alone is enough: $TEXT, labels and calls work without the source
    storeRoutine("LIB", {"LIB ; library", "SQ(x) q x*x", "HI w \"hi\",! q"});
    EXPECT_EQ(compile("LIB").first, 0);
    job->killReference("^ROUTINE(\"LIB\")");
    EXPECT_EQ(run("w $$SQ^LIB(7) d HI^LIB"), "49hi\n");
}

TEST_F(Compiler, AFailedCompileKeepsThePreviousObject)
{
    storeRoutine("KEEP", {"KEEP w 1 q"});
    ASSERT_EQ(compile("KEEP").first, 0);
    std::string before = object("KEEP");
    storeRoutine("KEEP", {"KEEP w (1 q"});
    EXPECT_EQ(compile("KEEP").first, 1);
    EXPECT_EQ(object("KEEP"), before);
    EXPECT_EQ(run("d ^KEEP"), "1");
}

TEST_F(Compiler, ObjectsCarryTheIntegrityHeader)
{
    storeRoutine("HDR", {"HDR ; header", " w $p(\"a,b\",\",\",2) q"});
    ASSERT_EQ(compile("HDR").first, 0);
    std::string obj = object("HDR");
    ASSERT_GE(obj.size(), objectcode::headerSize);
    // Reads two bytes with the low one first; the casts keep a byte above 127 from turning
    // negative.
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned char>(obj[at]) | static_cast<unsigned char>(obj[at + 1]) << 8;
    };
    // The three section lengths stand at offsets 20, 22 and 24, and the sections follow from
    // offset 26 without gaps, so the total size can be checked exactly.
    std::size_t a = u16(20), b = u16(22), c = u16(24);
    EXPECT_EQ(obj.size(), 26 + a + b + c);
    // The checksum covers the bytes from 26 on, not the header, and is stored as two halves at 16
    // and 18, low half first.
    EXPECT_EQ(crc32Ieee(std::string_view(obj).substr(26)),
              static_cast<std::uint32_t>(u16(16) | u16(18) << 16));
    // the compile date and time, as the bytecode list reads them
    EXPECT_EQ(value("$zd($zla($e(^rOBJ(\"HDR\"),9,12)),3)"), value("$zd($h,3)"));
    // $E counts from 1, so 13 to 16 are the bytes at offsets 12 to 15 here. Two seconds of
    // difference allow for time passing between the compile and this check.
    long seconds = std::stol(value("$zla($e(^rOBJ(\"HDR\"),13,16))"));
    EXPECT_LE(std::abs(std::stol(value("$p($h,\",\",2)")) - seconds), 2);
}

TEST_F(Compiler, ObjectsRoundTripEveryConstruct)
{
    // The call below does not reach the line at NEVER, which holds names that only have to survive
    // encoding.
    const std::vector<std::string> lines = {
        "ALL(a,b) ; every kind of node and argument",
        " n (a,b,y) s x=1,y(1,\"s\")=2,^dt(\"g\",1)=3,$p(z,\",\",2)=\"p\",@\"w\"=4",
        " f i=1:1:3,7,10:-2:6 s x=x_i",
        " i x'=1,x]]\"0\" w x,?20,!,*65 e  w \"no\"",
        " w $s(a>1:\"big\",1:\"small\"),$$SQ(3),$$SQ^ALL(.b),$d(^dt),$o(y(\"\"),-1)",
        " w:a'<1 ^dt(\"g\",1),^(1),$e(\"abc\",2),\"abc\"?1.3L,\"x\"'?1N,$g(@\"nope\",\"d\"),$j",
        " d HI:a,^ALL:0 g:0 ALL+1^ALL x \"w 1\":0",
        " l +^dt:1 l -^dt k (a,b) m q=y zw:0 q",
        " . w \"dot\"",
        " q",
        "SQ(n) q $g(n)*$g(n)",
        "HI w \"hi\" q",
        "NEVER w $t(+0),$t(HI+1^ALL),$t(@x),$zbar zfoo 1,\"a b\" ztrap q",
    };
    RoutinePtr parsed = Parser::parseRoutine("ALL", lines);
    std::optional<std::string> bytes = objectcode::encode(*parsed);
    ASSERT_TRUE(bytes);
    objectcode::Decoded decoded = objectcode::decode("ALL", *bytes);
    ASSERT_TRUE(decoded.routine) << decoded.problem;
    // Encoding the decoded routine again and comparing bytes tests the whole tree without needing
    // a comparison for every kind of node.
    EXPECT_EQ(objectcode::encode(*decoded.routine), bytes) << "nothing lost in the round trip";
    EXPECT_EQ(decoded.routine->labels, parsed->labels);

    storeRoutine("ALL", lines);
    // Taken before the first compile, so it comes from the source. KILL ^dt and WRITE # give both
    // runs the same start, since $D(^dt) and ?20 depend on the global and on $X.
    std::string fromSource = run("k ^dt w # d ALL^ALL(2,3)");
    ASSERT_EQ(compile("ALL").first, 0);
    job->killReference("^ROUTINE(\"ALL\")");
    EXPECT_EQ(run("k ^dt w # d ALL^ALL(2,3)"), fromSource);
}

// An object with its compile day and second blanked: a rebuild may fall in a later second.
std::string withoutCompileTime(std::string object)
{
    // Offsets 8 to 11 hold the day and 12 to 15 the second. The size check lets an empty or cut
    // object through unchanged.
    for (std::size_t i = 8; i < 16 && i < object.size(); ++i)
        object[i] = 0;
    return object;
}

TEST_F(Compiler, DamagedOrOlderObjectsAreRebuiltFromSourceOrRefused)
{
    storeRoutine("DMG", {"DMG w \"ok\" q"});
    ASSERT_EQ(compile("DMG").first, 0);
    const std::string good = object("DMG");

    std::string flipped = good;
    // A flipped bit in the last byte leaves the header intact, so the checksum is what finds it.
    flipped.back() = static_cast<char>(flipped.back() ^ 0x40);
    std::string older = good;
    older[4] = 0; // format version 0
    // In order: wrong checksum, wrong version, data cut a few bytes after the header, an empty
    // object, and four bytes with no complete header.
    const std::vector<std::string> damaged = {flipped, older, good.substr(0, 30), "", "OSKO"};
    for (const std::string& bad : damaged) {
        job->setReference("^rOBJ(\"DMG\")", bad);
        EXPECT_EQ(run("d ^DMG"), "ok");
        EXPECT_EQ(withoutCompileTime(object("DMG")), withoutCompileTime(good))
            << "rebuilt and stored again";
    }
    // without a source there is nothing to rebuild from
    job->killReference("^ROUTINE(\"DMG\")");
    job->setReference("^rOBJ(\"DMG\")", flipped);
    EXPECT_EQ(errorOf("d ^DMG"), "<NOROUTINE> *^DMG (object checksum does not match)");
}

TEST_F(Compiler, GarbageWithAValidChecksumNeverCrashesTheLoader)
{
    storeRoutine("FZ",
                 {"FZ ; fuzzed", " n x s x=$$F(2)_$p(\"a,b\",\",\",2) w x", " q", "F(n) q n*2"});
    ASSERT_EQ(compile("FZ").first, 0);
    const std::string good = object("FZ");
    // Every single-byte change of the data part, with the checksum fixed up so that the
    // decoder itself meets the damage.
    for (std::size_t at = objectcode::headerSize; at < good.size(); ++at) {
        // These flip the lowest bit, the highest bit and all bits, which turns a length or tag
        // into a near neighbour or a very different value.
        for (unsigned char x : {0x01, 0x80, 0xff}) {
            std::string bad = good;
            bad[at] = static_cast<char>(bad[at] ^ x);
            std::uint32_t crc = crc32Ieee(std::string_view(bad).substr(26));
            // Stores the new checksum at offsets 16 to 19, low byte first, as the header test
            // reads it.
            for (int k = 0; k < 4; ++k)
                bad[16 + k] = static_cast<char>((crc >> (8 * k)) & 0xff);
            objectcode::Decoded d = objectcode::decode("FZ", bad);
            // A changed byte may still decode, for instance inside a string, so either result is
            // accepted, but a refusal has to give a reason.
            EXPECT_TRUE(d.routine || !d.problem.empty());
        }
    }
}

TEST_F(Compiler, ARoutineTooLargeForAnObjectStillRuns)
{
    std::vector<std::string> lines = {"BIG ; many distinct lines"};
    for (int i = 0; i < 4000; ++i)
        lines.push_back(" s x(" + std::to_string(i) + ")=\"" + std::to_string(i * 7919 % 100003) +
                        std::string(8, static_cast<char>('a' + i % 26)) + "\"");
    lines.push_back(" w $o(x(\"\"),-1) q");
    storeRoutine("BIG", lines);
    // Planted so that the compile has something to remove; left in place, it would be run instead
    // of the source.
    job->setReference("^rOBJ(\"BIG\")", "an older object");
    auto [errors, output] = compile("BIG");
    EXPECT_EQ(errors, 0);
    EXPECT_NE(output.find(" WARNING: ^BIG compiles to more than 32000 bytes"), std::string::npos)
        << output;
    EXPECT_EQ(object("BIG"), "") << "the older object must not run in its place";
    EXPECT_EQ(run("d ^BIG"), "3999");
}

TEST_F(Compiler, PercentRoutinesComeFromSysWhenTheNamespaceHasNone)
{
    job->setNamespace("%SYS");
    storeRoutine("%ZT", {"%ZT w \"sys\" q"});
    ASSERT_EQ(compile("%ZT").first, 0);
    // With the source gone, the call from USER can succeed only through the object stored in %SYS.
    job->killReference("^ROUTINE(\"%ZT\")");
    job->setNamespace("USER");
    EXPECT_EQ(run("d ^%ZT"), "sys");
}

TEST_F(Compiler, ANamespaceSwitchRunsThatNamespacesRoutine)
{
    storeRoutine("WHO", {"WHO w \"user\" q"});
    ASSERT_EQ(compile("WHO").first, 0);
    EXPECT_EQ(run("d ^WHO"), "user");
    job->setNamespace("SAMPLES");
    storeRoutine("WHO", {"WHO w \"samples\" q"});
    // One request calls the same name on both sides of a ZN, so the lookup has to follow the
    // current namespace: first the uncompiled source in SAMPLES, then the object in USER.
    EXPECT_EQ(run("d ^WHO zn \"USER\" d ^WHO"), "samplesuser");
}

TEST_F(Compiler, ACompileNeverSwapsCodeUnderARunningJob)
{
    // Each version sets x and y on two lines; a mix of versions would show as "AB".
    auto version = [&](const std::string& v) {
        // Storing the source changes nothing for the running job, because the previous object
        // stays in force until the compile replaces it.
        storeRoutine("SWAP", {"SWAP s x=\"" + v + "\"", " s y=\"" + v + "\"", " q x_y"});
        ASSERT_EQ(compile("SWAP").first, 0);
    };
    version("A");
    CaptureDevice otherDevice;
    JobOptions o;
    o.device = &otherDevice;
    std::unique_ptr<Job> other = engine.createJob(o);
    std::atomic<bool> stop{false};
    std::thread runner([&] {
        while (!stop)
            other->execute("f i=1:1:50 s r=$$^SWAP i r'=\"AA\",r'=\"BB\" w r");
    });
    for (int i = 0; i < 200; ++i)
        version(i % 2 ? "A" : "B");
    stop = true;
    // The runner has to end before its device and job are read from this thread.
    runner.join();
    EXPECT_EQ(otherDevice.text, "");
    EXPECT_TRUE(other->evaluate("r") == "AA" || other->evaluate("r") == "BB");
}

} // namespace

} // namespace oskra::server::test
