// The differential mode's reading of the reference's output and its verdicts: GT.M's
// compile diagnostics and error lines taken apart, its mnemonics in this server's names,
// and a disagreement named by its class.
#include "fuzz/mprogram/Differential.h"

#include <gtest/gtest.h>

using namespace oskra::fuzz;

TEST(MProgramDifferential, ReferenceOutputIsTakenApart)
{
    struct Case
    {
        // A %GTM- marker counts at the start of a line; in the middle of one it is plain output.
        const char* text;
        const char* output;
        // Given in this server's terms, so DIVZERO is expected as DIVIDE. A mnemonic with no
        // counterpart, such as NEWCODE, comes through unchanged.
        const char* error;
        // Filled by a compile diagnostic that precedes the run's output: the EXPR block gives
        // SYNTAX, while "hi" and DIVIDE still come from the lines after it. For LABELMISSING it
        // stays empty, and neither diagnostic line may leak into the output.
        const char* compileError;
    };
    const Case cases[] = {
        {"hi\n", "hi", "", ""},
        {"", "", "", ""},
        {"hi\n%GTM-E-DIVZERO, Attempt to divide by zero\n\t\tAt M source location M^ZZFZ\n", "hi",
         "DIVIDE", ""},
        {"%GTM-E-UNDEF, Undefined local variable: x\n\t\tAt M source location M^ZZFZ\n", "",
         "UNDEFINED", ""},
        {"a\nb\n%GTM-E-GVNAKED, Illegal naked global reference\n", "a\nb", "NAKED", ""},
        {"\tA1 s x=@\n\t        ^-----\n\t\tAt column 9, line 5, source module /t/ZZFZ.m\n"
         "%GTM-E-EXPR, Expression expected but not found\nhi\n%GTM-E-DIVZERO, Attempt\n",
         "hi", "DIVIDE", "SYNTAX"},
        {"x%GTM-E-UNDEF in the middle of a line is output\n",
         "x%GTM-E-UNDEF in the middle of a line is output", "", ""},
        {"%GTM-E-NEWCODE, not known here\n", "", "NEWCODE", ""},
        {"%GTM-E-LABELMISSING, Label referenced but not defined: NOSUCH\n"
         "%GTM-I-SRCNAM, in source module /t/ZZFZ.m\n1\n%GTM-E-UNDEF, Undefined\n",
         "1", "UNDEFINED", ""},
    };
    for (const Case& c : cases) {
        const SystemResult r = fromReference(c.text);
        EXPECT_EQ(r.output, c.output) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.compileError, c.compileError) << c.text;
    }
}

TEST(MProgramDifferential, VerdictsNameTheirClass)
{
    // The one server result the table below is compared with. Its CR LF is dropped and
    // "<UNDEFINED> *x" is cut to the bare name, which lets both sides be compared as plain
    // strings.
    RunOutcome undefined;
    undefined.kind = RunOutcome::Kind::Error;
    undefined.output = "hi\r\n";
    undefined.error = "<UNDEFINED> *x";
    const SystemResult ours = fromServer(undefined);
    EXPECT_EQ(ours.output, "hi");
    EXPECT_EQ(ours.error, "UNDEFINED");

    struct Case
    {
        const char* reference;
        bool agree;
        const char* disagreement;
    };
    // LVUNDEF also reads as UNDEFINED, so the first row agrees. With equal errors, "ho" against
    // "hi" is reported as an output difference; with different errors, both names are given.
    const Case cases[] = {
        {"hi\n%GTM-E-LVUNDEF, Undefined local variable: x\n", true, ""},
        {"ho\n%GTM-E-UNDEF, Undefined local variable: x\n", false,
         "output before UNDEFINED differs"},
        {"hi\n%GTM-E-GVNAKED, Illegal naked global reference\n", false, "error UNDEFINED vs NAKED"},
        {"hi\n", false, "only this server fails: UNDEFINED"},
    };
    for (const Case& c : cases) {
        const Verdict v = compareResults(ours, fromReference(c.reference));
        EXPECT_EQ(v.agree, c.agree) << c.reference;
        EXPECT_EQ(v.disagreement, c.disagreement) << c.reference;
    }
    // The opposite direction of the last row: both sides print "1", and the failure is on the
    // reference's side alone.
    RunOutcome fine;
    fine.output = "1";
    EXPECT_EQ(
        compareResults(fromServer(fine), fromReference("1\n%GTM-E-DIVZERO, x\n")).disagreement,
        "only the reference fails: DIVIDE");
}
