// The table of command forms: one entry a command as written, its weight, whether the
// reference M system runs it the same way, whether its argument may come through @name,
// and the maker of one argument text. ProgramBuilder::command() adds postconditionals
// and argument indirection (s z="<argument>" <command> @z) to any entry that allows them.
#include "fuzz/mprogram/ProgramBuilder.h"

namespace oskra::fuzz {

namespace {

using B = ProgramBuilder;

std::string setArgument(B& b)
{
    // The draws 4 and 5 have no case of their own and fall to the plain single assignment; the
    // others cover a target list, $PIECE and $EXTRACT on the left side, and two assignments in one
    // SET.
    switch (b.below(6)) {
    case 0:
        return "(" + b.assignable() + "," + b.assignable() + ")=" + b.expr();
    case 1:
        return "$p(" + b.assignable() + ",\",\"," + b.intExpr() + ")=" + b.expr();
    case 2:
        return "$e(" + b.assignable() + "," + b.intExpr() + ")=" + b.expr();
    case 3:
        return b.assignable() + "=" + b.expr() + "," + b.assignable() + "=" + b.expr();
    default:
        return b.assignable() + "=" + b.expr();
    }
}

std::string killArgument(B& b)
{
    return b.chance(70) ? b.assignable() : b.assignable() + "," + b.assignable();
}

// The parentheses turn the list into the names to keep, and such a list takes only whole local
// variables, hence localName() rather than assignable().
std::string killExclusive(B& b)
{
    return "(" + b.localName() + "," + b.localName() + ")";
}

std::string newArgument(B& b)
{
    switch (b.below(4)) {
    case 0:
        return b.localName() + "," + b.localName();
    case 1:
        return "$et";
    default:
        return b.localName();
    }
}

std::string newExclusive(B& b)
{
    return "(" + b.localName() + ")";
}

std::string mergeArgument(B& b)
{
    switch (b.below(3)) {
    case 0:
        return b.localName() + "=" + b.glvn();
    case 1:
        return "^ZZFUZZ(" + b.intExpr() + ")=" + b.glvn();
    default:
        return b.assignable() + "=c";
    }
}

std::string ifArgument(B& b)
{
    return b.chance(75) ? b.expr() : b.expr() + "," + b.expr();
}

// The loop variable is obtained before any bound is generated. The first three shapes make three
// passes each; in the last, both bounds are generated, so a loop such as 5:1:2 makes no pass at
// all.
std::string forRange(B& b)
{
    const std::string v = b.newLoopVariable();
    switch (b.below(4)) {
    case 0:
        return v + "=1:1:3";
    case 1:
        return v + "=3:-1:1";
    case 2:
        return v + "=1," + b.expr() + ",\"x\"";
    default:
        return v + "=" + b.intExpr() + ":1:" + b.intExpr();
    }
}

// Only the variable's name goes through indirection here, as in @"i"=1:1:3, which is why the table
// entry does not also carry FormIndirect.
std::string forNameIndirection(B& b)
{
    return "@" + B::quote(b.newLoopVariable()) + "=1:1:" + b.intExpr();
}

// An open loop with the QUIT that ends it: never given through @name.
std::string forOpen(B& b)
{
    // The same name must appear in the loop and in its QUIT. For i the text is "i=1:1 q:i>2 ": the
    // rest of the line runs for 1 and 2, and the pass with 3 ends the loop.
    const std::string v = b.newLoopVariable();
    return v + "=1:1 q:" + v + ">2 "; // an argumentless QUIT: two spaces before the next
}

std::string doArgument(B& b)
{
    // An empty target means there is nothing to call, so it is tested before a postconditional is
    // appended; the fallback label does not exist and exercises the error path instead.
    std::string target = b.callTarget(true);
    if (target.empty())
        return b.inLine() ? "NOSUCH^ZZFZ" : "NOSUCH";
    return b.chance(20) ? target + ":" + b.expr() : target;
}

std::string gotoArgument(B& b)
{
    std::string target = b.callTarget(false);
    if (target.empty())
        return "NOSUCH^ZZFZ";
    return b.chance(20) ? target + ":" + b.expr() : target;
}

std::string xecuteArgument(B& b)
{
    // The nest object lives until the return, so it also covers the argument's own
    // postconditional. From depth 3 on the text is the fixed "w 1", which stops XECUTE inside
    // XECUTE from growing without end.
    B::Nest nest(b);
    std::string text = b.depth() >= 3 ? "w 1" : b.commands(1 + static_cast<int>(b.below(3)));
    std::string argument = B::quote(text);
    return b.chance(20) ? argument + ":" + b.expr() : argument;
}

std::string writeArgument(B& b)
{
    std::string out;
    const int n = 1 + static_cast<int>(b.below(3));
    for (int i = 0; i < n; ++i) {
        if (!out.empty())
            out += ",";
        switch (b.below(8)) {
        case 0:
            out += "!";
            break;
        case 1:
            out += "?" + b.intExpr();
            break;
        case 2:
            // The star form writes a character by its code: 65 is A, 66 is B and 10 is a line
            // feed.
            out += "*" + std::string(b.pick({"65", "66", "10"}));
            break;
        default:
            out += b.expr();
        }
    }
    return out;
}

std::string readArgument(B& b)
{
    // Every form ends in a timeout of 0, so a READ never waits for input that nobody will type.
    // Keep this in any form added here.
    switch (b.below(5)) {
    case 0:
        return "*" + b.assignable() + ":0";
    case 1:
        return b.assignable() + "#" + std::string(b.pick({"1", "2", "5"})) + ":0";
    case 2:
        return "\"prompt:\"," + b.assignable() + ":0";
    case 3:
        return "!," + b.assignable() + ":0";
    default:
        return b.assignable() + ":0";
    }
}

std::string fileDevice(B& b)
{
    return B::quote("|FILE|" + b.deviceFile());
}

std::string openArgument(B& b)
{
    switch (b.below(3)) {
    case 0:
        return "\"|FILE|/nonexistent/zzfuzz\":0";
    case 1:
        return "\"NOSUCHDEVICE\":0";
    default:
        return fileDevice(b) + ":0";
    }
}

std::string useArgument(B& b)
{
    switch (b.below(3)) {
    case 0:
        return "$p";
    case 1:
        return "$io";
    default:
        return fileDevice(b);
    }
}

std::string closeArgument(B& b)
{
    return b.chance(70) ? fileDevice(b) : "\"NOSUCHDEVICE\"";
}

std::string lockArgument(B& b)
{
    // Each form that takes a lock has a timeout of 0, so a lock held by another job cannot stall
    // the program; the releasing form needs none. The unsigned form first gives up all locks held,
    // unlike the + forms, which add to them.
    switch (b.below(5)) {
    case 0:
        return "+^ZZFUZZ(" + b.intExpr() + "):0";
    case 1:
        return "-^ZZFUZZ(" + b.intExpr() + ")";
    case 2:
        return "^ZZFUZZB:0";
    case 3:
        return "+(a,^ZZFUZZ(2)):0";
    default:
        return "+" + b.localName() + ":0";
    }
}

std::string jobArgument(B& b)
{
    // Code generated for Place::J or a later place gets an entry that does not exist, so the
    // jobbed code cannot start J^ZZFZ again and set off a chain of jobs.
    return b.place() < Place::J ? "J^ZZFZ" : "NOSUCH^ZZFZ";
}

std::string tstartArgument(B& b)
{
    return b.pick({"():serial", "*", "(a,b)", "a"});
}

std::string hangArgument(B& b)
{
    // Only zero durations are used, so that HANG is exercised without spending run time.
    return b.chance(80) ? "0" : "0,0";
}

// The trap settings: a handler that clears the error, one that writes, one that goes on.
std::string trapText(B& b)
{
    // A handler that leaves $ECODE set, such as the bare QUIT, passes the error on to the calling
    // level, while setting it to the empty string ends the error. The default handler writes the
    // second comma piece first: for ",U13," that is U13.
    switch (b.below(5)) {
    case 0:
        return "s $ec=\"\"";
    case 1:
        return "w \"T\" s $ec=\"\"";
    case 2:
        return "q";
    case 3: {
        B::Nest nest(b);
        return b.depth() >= 3 ? "w 1" : b.commands(1);
    }
    default:
        return "w $p($ec,\",\",2) s $ec=\"\"";
    }
}

std::string etrapArgument(B& b)
{
    // The handler is M code held in a string, so it goes through quote() to keep the quotes inside
    // it from ending the literal early.
    return "$et=" + B::quote(trapText(b));
}
std::string ztrapArgument(B& b)
{
    return "$zt=" + B::quote(trapText(b));
}
std::string ecodeArgument(B& b)
{
    // Assigning a non-empty code raises that error at once, whereas the empty string clears the
    // current one; both paths are wanted.
    return "$ec=" + B::quote(b.pick({",U1,", ",U13,", ""}));
}

// A name that names itself: the evaluation must end in an error, never in a crash.
std::string selfIndirection(B& b)
{
    // Each text continues the table's word "s", so the first becomes s z="@z" w @z. The fourth
    // makes the cycle through two variables, z to y and back.
    return b.pick({"z=\"@z\" w @z", "z=\"@z\" s @z=1", "z=\"@z@(1)\" w $d(@z)",
                   "z=\"@y\",y=\"@z\" s x=@z", "z=\"@z\" k @z", "z=\"@z\" w $g(@z)"});
}

} // namespace

const std::vector<CommandForm>& commandForms()
{
    // A null maker marks a command written without an argument, which command() must test before
    // calling it. The table is static, so the pointer chooseForm returns stays valid between
    // calls.
    static const std::vector<CommandForm> table = {
        {"SET", "s", 10, FormCommon | FormIndirect, setArgument},
        {"KILL", "k", 3, FormCommon | FormIndirect, killArgument},
        {"KILL exclusive", "k", 1, FormCommon | FormIndirect, killExclusive},
        {"NEW", "n", 2, FormCommon | FormIndirect, newArgument},
        {"NEW exclusive", "n", 1, FormCommon | FormIndirect, newExclusive},
        {"NEW all", "n", 1, FormCommon, nullptr},
        {"MERGE", "m", 2, FormCommon | FormIndirect, mergeArgument},
        {"IF", "i", 4, FormCommon | FormNoPostcond | FormIndirect, ifArgument},
        {"IF without argument", "i", 1, FormCommon | FormNoPostcond, nullptr},
        {"ELSE", "e", 2, FormCommon | FormNoPostcond, nullptr},
        {"FOR", "f", 3, FormCommon | FormNoPostcond | FormIndirect | FormUnstandardIndirect,
         forRange},
        {"FOR name indirection", "f", 1, FormCommon | FormNoPostcond, forNameIndirection},
        {"FOR open", "f", 1, FormCommon | FormNoPostcond, forOpen},
        {"DO", "d", 3, FormCommon | FormIndirect, doArgument},
        {"GOTO", "g", 1, FormCommon | FormIndirect, gotoArgument},
        {"QUIT", "q", 1, FormCommon, nullptr},
        {"XECUTE", "x", 3, FormCommon | FormIndirect, xecuteArgument},
        {"WRITE", "w", 8, FormCommon | FormIndirect, writeArgument},
        {"READ", "r", 2, FormIndirect, readArgument},
        {"OPEN", "o", 1, FormIndirect | FormNeedsFile, openArgument},
        {"USE", "u", 1, FormIndirect | FormNeedsFile, useArgument},
        {"CLOSE", "c", 1, FormIndirect | FormNeedsFile, closeArgument},
        {"LOCK", "l", 2, FormCommon | FormIndirect, lockArgument},
        {"LOCK all", "l", 1, FormCommon, nullptr},
        {"JOB", "j", 1, FormIndirect, jobArgument},
        {"TSTART", "ts", 1, FormCommon, nullptr},
        {"TSTART with names", "ts", 1, FormCommon | FormIndirect | FormUnstandardIndirect,
         tstartArgument},
        {"TCOMMIT", "tc", 1, FormCommon, nullptr},
        {"TROLLBACK", "tro", 1, FormCommon, nullptr},
        {"HANG", "h", 1, FormCommon | FormIndirect, hangArgument},
        {"SET $ETRAP", "s", 1, FormCommon | FormIndirect, etrapArgument},
        {"SET $ZTRAP", "s", 1, FormIndirect, ztrapArgument},
        {"SET $ECODE", "s", 1, FormCommon, ecodeArgument},
        {"self-naming indirection", "s", 1, 0, selfIndirection},
    };
    return table;
}

// Builds one command in a fixed order: form, postconditional, then either no argument, an indirect
// one or a direct one. The form is noted before its maker runs, so an outer command is recorded
// ahead of the commands nested in its argument.
std::string ProgramBuilder::command()
{
    const CommandForm* f = chooseForm(*this, commandForms());
    // With no form to choose, a harmless WRITE keeps the line valid.
    if (!f)
        return "w 1";
    std::string word = f->word;
    // The nest covers the postconditional's expression alone and ends with this block, before the
    // argument is generated.
    if (!(f->flags & FormNoPostcond) && chance(15)) {
        Nest nest(*this);
        word += ":" + expr();
    }
    // The trailing space, together with the separator before the next command, gives the two
    // spaces M requires after an argumentless command.
    if (!f->argument) {
        note(f->name);
        return word + " ";
    }
    // The indirect variant has a name of its own, such as "SET@", so it is allowed and noted
    // separately from the direct form.
    const std::string indirectName = std::string(f->name) + "@";
    // The language gives FOR and TSTART no argument indirection: outside the common
    // subset such a line is still sent, and must be refused cleanly.
    const unsigned indirectFlags =
        (f->flags & FormUnstandardIndirect) ? f->flags & ~FormCommon : f->flags;
    if ((f->flags & FormIndirect) && chance(15) && allowed(indirectName.c_str(), indirectFlags)) {
        note(indirectName);
        const char* holder = pick({"z", "z", "c(9)"});
        // For the argument a=1 this gives s z="a=1" s @z. A postconditional sits on the second
        // command only, so the holder is set whether or not that command runs.
        return "s " + std::string(holder) + "=" + quote(f->argument(*this)) + " " + word + " @" +
               holder;
    }
    note(f->name);
    return word + " " + f->argument(*this);
}

} // namespace oskra::fuzz
