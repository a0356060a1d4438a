// The command table and its handlers. Each handler is thin: it walks its arguments and
// hands the work to the evaluator (references, values, calls) or to the shared tables
// (locks). FOR, IF and ELSE steer the rest of the line through the Flow they return.
#include "server/engine/internal/Intrinsics.h"

#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/Functions.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace oskra::server {

namespace {

// The reference points into line, so it is good for as long as line is. The index is not checked:
// a handler must pass the one it was called with.
const Command& commandAt(const Line& line, std::size_t index)
{
    return line.commands[index];
}

// ---------------------------------------------------------------- SET, KILL, NEW, MERGE

void assign(JobContext& job, const Node& target, const std::string& value)
{
    // A null special marks a name that was not found; the error is raised when the assignment
    // runs.
    if (target.kind == NodeKind::Special) {
        if (!target.special)
            throw MError("SVNOTFOUND", job.place(), "$" + target.text);
        target.special->set(job, value);
        return;
    }
    if (target.kind == NodeKind::Local && target.kids.empty()) {
        job.setLocal(target, value);
        return;
    }
    // Subscripted locals and globals take this way: the subscripts are evaluated into a scratch
    // reference first, then the value is stored through it.
    if (target.kind != NodeKind::Function) {
        JobContext::ScratchRef ref(job);
        job.resolveInto(target, *ref);
        job.set(*ref, value);
        return;
    }
    // A settable function on the left ($PIECE, $EXTRACT, $LIST): read, change through the
    // table's SET form, write back. The parser lets only settable functions through.
    Ref ref = job.resolve(*target.kids[0]);
    // The reference is resolved once and serves both the read and the write, so its subscripts are
    // evaluated a single time. An undefined target is changed as if it held the empty string.
    std::string old = job.get(ref).value_or("");
    job.set(ref, target.function->set(job, target, old, value));
}

// An arithmetic result (of + - * \ # or a unary sign) kept as the integer it is, where the
// target is a local; anywhere else as its text.
void assignInteger(JobContext& job, const Node& target, long long value)
{
    // Callers may pass only a value that is truly an integer result. A special variable, a global
    // or a settable function gets the digits as text through assign.
    if (target.kind == NodeKind::Local) {
        if (target.kids.empty())
            job.setLocal(target, value);
        else {
            JobContext::ScratchRef ref(job);
            job.resolveInto(target, *ref);
            job.setInteger(*ref, value);
        }
        return;
    }
    assign(job, target, integerToString(value));
}

// Whether node's value is a number in canonic form whenever it is an integer: only then
// may the integer stand for the text.
bool arithmetic(const Node& node)
{
    // A literal such as "007" must keep its text and so does not count, while +"007" is the number
    // 7 and does. Of the unary operators just the two signs qualify.
    if (node.kind == NodeKind::Binary)
        return isIntegerOperator(node.text);
    return node.kind == NodeKind::Unary && (node.text[0] == '+' || node.text[0] == '-');
}

// The value of expression in the form it has: an arithmetic result, or an extrinsic that
// quit with one, stays the integer it is; anything else is its text.
LocalValue valueOf(JobContext& job, const Node& expression)
{
    if (expression.kind == NodeKind::Extrinsic)
        return job.extrinsicValue(expression);
    if (!arithmetic(expression))
        return LocalValue(job.eval(expression));
    // evalInteger answers through one of two outputs: integer when it returns true, text when it
    // returns false, as for a sum like 1.5+1 that is no integer.
    long long integer = 0;
    std::string text;
    if (job.evalInteger(expression, integer, text))
        return LocalValue::ofInteger(integer);
    return LocalValue(std::move(text));
}

Flow cmdSet(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
            continue;
        }
        LocalValue value = valueOf(job, *a.value);
        long long integer = 0;
        // An integer goes to each target in turn through assignInteger, which picks the form the
        // target can hold.
        if (value.heldAsInteger(integer)) {
            for (const NodePtr& target : a.names)
                assignInteger(job, *target, integer);
            continue;
        }
        // The one plain local of "s x=..." takes the value over instead of a copy.
        if (a.names.size() == 1 && a.names[0]->kind == NodeKind::Local &&
            a.names[0]->kids.empty()) {
            // After the move value is empty of its content, so this branch must not fall through
            // to the text copy below.
            job.setLocal(*a.names[0], std::move(value));
            continue;
        }
        const std::string& text = value.text();
        for (const NodePtr& target : a.names)
            assign(job, *target, text);
    }
    return Flow::Next;
}

Flow cmdKill(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    // KILL without arguments removes the local variables; globals are not touched.
    if (cmd.args.empty()) {
        job.locals.killAll();
        return Flow::Next;
    }
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
        } else if (a.format == '(') {
            // The exclusive form: with a, b and c defined, "k (a,b)" removes c alone. Names are
            // compared whole and carry no subscripts.
            std::vector<std::string> keep;
            for (const NodePtr& n : a.names)
                keep.push_back(n->text);
            for (const std::string& name : job.locals.names())
                if (std::find(keep.begin(), keep.end(), name) == keep.end())
                    job.locals.kill(name, {});
        } else {
            // A single reference is resolved with its subscripts, so the same branch serves locals
            // and globals.
            JobContext::ScratchRef ref(job);
            job.resolveInto(*a.names[0], *ref);
            job.kill(*ref);
        }
    }
    return Flow::Next;
}

Flow cmdNew(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    // Shared by the argumentless NEW, which keeps nothing, and by the exclusive form, which leaves
    // the listed names as they are.
    auto newAllExcept = [&](const std::vector<std::string>& keep) {
        for (const std::string& name : job.locals.names())
            if (std::find(keep.begin(), keep.end(), name) == keep.end())
                job.newName(name);
    };
    if (cmd.args.empty()) {
        newAllExcept({});
        return Flow::Next;
    }
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
        } else if (a.format == '(') {
            std::vector<std::string> keep;
            for (const NodePtr& n : a.names)
                keep.push_back(n->text);
            newAllExcept(keep);
        } else if (a.names[0]->kind == NodeKind::Local) {
            job.newName(a.names[0]->text);
        } else {
            // Any name that is not a local is handed over as a special variable.
            job.newSpecial(*a.names[0]);
        }
    }
    return Flow::Next;
}

// True when node lies strictly below root: for root ^a(1), ^a(1,2) is a descendant, while ^a(1)
// itself and ^a(2,1) are not. The size test must come before std::equal, which reads as many
// subscripts from node as root has.
bool isDescendant(const Ref& node, const Ref& root)
{
    return node.kind == root.kind && node.name == root.name && node.nspace == root.nspace &&
           node.subs.size() > root.subs.size() &&
           std::equal(root.subs.begin(), root.subs.end(), node.subs.begin());
}

// Each argument copies the source's own value and its descendants to the same relative places
// under the target. Nothing is killed, so target nodes with no counterpart in the source keep
// their values.
Flow cmdMerge(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
            continue;
        }
        Ref target = job.resolve(*a.names[0]);
        Ref source = job.resolve(*a.value);
        // Neither side may lie inside the other: "m ^a(1)=^a" is refused. Merging a node into
        // itself passes, since isDescendant is strict, and writes the same values back.
        if (isDescendant(target, source) || isDescendant(source, target))
            throw MError("MERGE", job.place(), job.nameText(target));
        // Copy the source's nodes first, then write: the source may share a store.
        std::vector<std::pair<Subscripts, std::string>> nodes;
        // $DATA is odd (1 or 11) when the node itself has a value. That value is stored with an
        // empty list of further subscripts and so lands on the target node.
        if (job.data(source) % 2)
            nodes.push_back({{}, job.fetch(source)});
        // The walk goes forward in collation order, where the descendants of a node stand
        // together, so the first node outside the source ends it.
        std::optional<Ref> at = job.query(source, 1);
        while (at && isDescendant(*at, source)) {
            // The subscripts below the source: for source ^a(1) and node ^a(1,2,3) this is (2,3),
            // and with target b("x") the value goes to b("x",2,3).
            Subscripts rest(at->subs.begin() + static_cast<long>(source.subs.size()),
                            at->subs.end());
            nodes.push_back({rest, job.fetch(*at)});
            at = job.query(*at, 1);
        }
        for (auto& [rest, value] : nodes) {
            Ref to = target;
            to.subs.insert(to.subs.end(), rest.begin(), rest.end());
            job.set(to, value);
        }
    }
    return Flow::Next;
}

// ---------------------------------------------------------------- WRITE, ZWRITE

void writeNewLine(JobContext& job)
{
    job.write("\r\n");
}

// The output of one WRITE argument: a format ("!", "#", "?n", "*n") or a value.
void writeOne(JobContext& job, const Argument& a)
{
    // job.x is the current output column; the tab forms compare against it and can move right but
    // not back.
    switch (a.format) {
    case '!':
        // The text holds a whole run of format characters, such as "!!" or "#!", written in order;
        // whatever is not "!" counts as "#".
        for (char f : a.names[0]->text) {
            if (f == '!')
                writeNewLine(job);
            else
                job.write("\r\f");
        }
        // A column can follow the run, as in "!?10". It is measured after the new lines above have
        // been written.
        if (a.value) {
            long long column = toInteger(job.eval(*a.value));
            if (column > job.x)
                job.write(std::string(static_cast<std::size_t>(column - job.x), ' '));
        }
        break;
    case '?': {
        // With job.x at 3, "?10" writes 7 spaces; at column 10 or beyond it writes nothing.
        long long column = toInteger(job.eval(*a.value));
        if (column > job.x)
            job.write(std::string(static_cast<std::size_t>(column - job.x), ' '));
        break;
    }
    case '*': {
        long long code = toInteger(job.eval(*a.value));
        // A code outside 0 to 255 does not fit one byte and writes nothing.
        if (code >= 0 && code < 256)
            job.write(std::string(1, static_cast<char>(code)));
        break;
    }
    default:
        job.write(job.eval(*a.value));
    }
}

Flow cmdWrite(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
            continue;
        }
        writeOne(job, a);
    }
    return Flow::Next;
}

// Prints the root if it has a value, then each descendant in collation order, one "name=value" per
// line. A root without a value or descendants prints nothing.
void zwriteTree(JobContext& job, const Ref& root)
{
    if (job.data(root) % 2)
        job.write(job.nameText(root) + "=" + quoteValue(job.fetch(root)) + "\r\n");
    std::optional<Ref> at = job.query(root, 1);
    while (at && isDescendant(*at, root)) {
        job.write(job.nameText(*at) + "=" + quoteValue(job.fetch(*at)) + "\r\n");
        at = job.query(*at, 1);
    }
}

Flow cmdZwrite(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    // Without arguments every local is printed as a whole tree, starting from its unsubscripted
    // name.
    if (cmd.args.empty()) {
        for (const std::string& name : job.locals.names())
            zwriteTree(job, Ref{Ref::Kind::Local, name, {}, {}});
        return Flow::Next;
    }
    for (const Argument& a : cmd.args) {
        if (a.indirect)
            job.runArgumentIndirection(cmd, *a.indirect);
        else
            zwriteTree(job, job.resolve(*a.names[0]));
    }
    return Flow::Next;
}

// ---------------------------------------------------------------- flow of control

Flow cmdIf(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    // An argumentless IF acts on the $TEST left by earlier commands and does not change it.
    if (cmd.args.empty())
        return job.test ? Flow::Next : Flow::SkipLine;
    // Commas mean "and": evaluation stops at the first false argument, so the ones after it have
    // no side effects. $TEST becomes true only after all have held.
    for (const Argument& a : cmd.args) {
        if (!job.truth(*a.value)) {
            job.test = false;
            return Flow::SkipLine;
        }
    }
    job.test = true;
    return Flow::Next;
}

Flow cmdElse(JobContext& job, const Line&, std::size_t)
{
    // ELSE looks at the present $TEST, not at a particular IF: a timed LOCK run in between can
    // change which way it goes.
    return job.test ? Flow::SkipLine : Flow::Next;
}

Flow cmdQuit(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    if (!cmd.args.empty()) {
        // The argument syntax is a list of expressions, so more than one value has to be refused
        // here.
        if (cmd.args.size() > 1)
            throw MError("SYNTAX", job.place());
        LocalValue value = valueOf(job, *cmd.args[0].value);
        // The value is left in the frame, where the caller can find it; its presence is also how
        // forBody tells a QUIT that leaves the frame from one that ends a loop.
        job.currentFrame().quitValue = std::move(value);
    }
    return Flow::Quit;
}

// Runs the rest of the line as the body of a FOR; false when the loop must stop.
bool forBody(JobContext& job, const Line& line, std::size_t index, Flow& out)
{
    // A body without commands ("f  ", "f i=1:0") checks no command boundary of its own.
    job.checkHalt();
    // Anything but Flow::Next stops the loop, and out then tells cmdFor what to return to its own
    // caller.
    Flow f = job.runCommands(line, index + 1);
    if (f == Flow::Next)
        return true;
    // QUIT without a value ends the loop; QUIT with one or GOTO leaves the frame too.
    if (f == Flow::Quit && !job.currentFrame().quitValue)
        out = Flow::SkipLine;
    else
        out = f;
    return false;
}

// The rest of the line is the loop's body and is run from here, so a finished loop returns
// SkipLine; otherwise the caller would run the body once more.
Flow cmdFor(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    Flow out = Flow::SkipLine;
    if (cmd.args.empty()) {
        while (forBody(job, line, index, out)) {
        }
        return out;
    }
    const Argument& a = cmd.args[0];
    if (!a.loopVar) // object code of an older compiler may hold "f @x"
        throw MError("SYNTAX", job.place());
    // Resolved once for the whole command: if the body changes a variable used in the loop
    // variable's subscripts, the loop still counts in the same node.
    Ref var = job.resolve(*a.loopVar);
    // Ranges run one after the other: "f i=1,5:1:7" runs the body with 1, 5, 6 and 7.
    for (const Argument::Range& r : a.ranges) {
        std::string start = job.eval(*r.start);
        // A single value is stored as its own text, not made canonic, so "f x="abc"" works as well
        // as a number.
        if (!r.increment) {
            job.set(var, start);
            if (!forBody(job, line, index, out))
                return out;
            continue;
        }
        // Start, increment and limit are evaluated before the first pass, so a body that changes
        // the variables they came from does not move the loop's bounds.
        std::string value = canonic(start);
        std::string increment = canonic(job.eval(*r.increment));
        std::optional<std::string> limit;
        if (r.limit)
            limit = canonic(job.eval(*r.limit));
        // A zero increment counts as upward: with a start not above the limit the loop goes on
        // until the body ends it or changes the variable.
        bool up = increment[0] != '-';
        // Integer loops, the common case, count in a long long for as long as the body
        // leaves the variable as the loop set it.
        long long n = 0, step = 0, last = 0;
        // All the numbers given must be plain integers; "1:.5:3" runs on decimal text from the
        // start.
        bool counting = plainInteger(value, n) && plainInteger(increment, step) &&
                        (!limit || plainInteger(*limit, last));
        for (;;) {
            // The limit is tested before the variable is set, so the variable keeps its last value
            // within range: "f i=1:2:6" runs 1, 3 and 5, finds 7 beyond 6 and leaves i at 5.
            if (counting ? limit && (up ? last < n : n < last)
                         : limit && (up ? lessThan(*limit, value) : lessThan(value, *limit)))
                break;
            if (counting)
                job.setInteger(var, n);
            else
                job.set(var, value);
            if (!forBody(job, line, index, out))
                return out;
            long long now = 0, next = 0;
            // The fast path needs the variable unchanged and a sum that fits. If the body turns 3
            // into 10 with a step of 2, now differs from n and the text path goes on from 10 to
            // 12.
            if (counting && job.fetchInteger(var, now) && now == n &&
                integerOperation('+', n, step, next)) {
                n = next;
                continue;
            }
            // Counting does not resume within this range, since n no longer follows the variable.
            // The sum starts from what the variable holds now, not from the last value the loop
            // set.
            counting = false;
            std::string holder;
            value = add(job.fetchInPlace(var, holder), increment);
        }
    }
    return Flow::SkipLine;
}

Flow cmdDo(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    // A DO without arguments runs the block that belongs to it; the rest of the line goes on
    // afterwards.
    if (cmd.args.empty()) {
        job.runBlock();
        return Flow::Next;
    }
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
            continue;
        }
        // The postcondition of an argument skips that argument alone; it is evaluated when its
        // turn comes, after the calls before it.
        if (a.postcondition && !job.truth(*a.postcondition))
            continue;
        job.call(a.entry, a.actuals, a.hasActuals, false);
    }
    return Flow::Next;
}

// The first argument whose postcondition holds decides the jump, and later ones are not looked at:
// in "g a:x,b" a false x leads to b. If none holds, the line goes on.
Flow cmdGoto(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    for (const Argument& a : cmd.args) {
        // The result is returned at once, so arguments after an indirect one are not reached.
        if (a.indirect)
            return job.runArgumentIndirection(cmd, *a.indirect);
        if (a.postcondition && !job.truth(*a.postcondition))
            continue;
        std::string label =
            a.entry.labelIndirect ? job.eval(*a.entry.labelIndirect) : a.entry.label;
        std::string routine =
            a.entry.routineIndirect ? job.eval(*a.entry.routineIndirect) : a.entry.routine;
        // A target without a routine name means the routine now running.
        if (routine.empty()) {
            if (RoutinePtr running = job.runningRoutine())
                routine = running->name;
        }
        RoutinePtr target = job.loadRoutine(routine);
        if (!target)
            throw MError("NOROUTINE", job.place(), routine);
        std::optional<long long> offset;
        if (a.entry.offset)
            offset = toInteger(job.eval(*a.entry.offset));
        // The line is found before anything is recorded. The jump itself is not made here: the
        // pending fields carry routine and line to whoever acts on Flow::Goto, and a FOR on the
        // way passes that result outward.
        std::size_t lineIndex = job.entryLine(*target, label, offset);
        job.pendingGotoRoutine = routine;
        job.pendingGotoLine = lineIndex;
        return Flow::Goto;
    }
    return Flow::Next;
}

Flow cmdXecute(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    for (const Argument& a : cmd.args) {
        if (a.postcondition && !job.truth(*a.postcondition))
            continue;
        job.xecute(job.eval(*a.value));
    }
    return Flow::Next;
}

Flow cmdHalt(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    // HALT and HANG share the letter H, so the presence of arguments tells them apart. The
    // exception unwinds the job's whole stack up to the thread's end.
    if (cmd.args.empty())
        throw JobHalted();
    // HANG: wait in short slices so that a halt request still ends the job.
    for (const Argument& a : cmd.args) {
        // Fractions count to the millisecond: "h .12" waits 120 ms in slices of about 50, 50 and
        // 20. Zero or a negative time does not enter the loop.
        MNumber seconds = toNumber(job.eval(*a.value));
        auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            job.checkHalt();
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(50), until - std::chrono::steady_clock::now()));
        }
    }
    return Flow::Next;
}

Flow cmdHang(JobContext& job, const Line& line, std::size_t index)
{
    // Must be checked before handing over, because cmdHalt without arguments would end the job.
    if (commandAt(line, index).args.empty())
        throw MError("SYNTAX", job.place());
    return cmdHalt(job, line, index);
}

Flow cmdZnspace(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    if (cmd.args.size() != 1)
        throw MError("SYNTAX", job.place());
    job.setNamespace(job.eval(*cmd.args[0].value));
    return Flow::Next;
}

// Raises the error when execution reaches the command, so commands before it on the line have
// already run.
Flow cmdSyntaxError(JobContext& job, const Line&, std::size_t)
{
    throw MError("SYNTAX", job.place());
}

Flow cmdUnknown(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    // The name to report travels as the text of the first argument's value; without one it is
    // reported empty.
    std::string name = cmd.args.empty() ? std::string() : cmd.args[0].value->text;
    throw MError("COMMAND", job.place(), name);
}

// ---------------------------------------------------------------- LOCK

LockKey lockKey(JobContext& job, const Node& node)
{
    // The key is the name followed by the subscripts, so ^a(1,2) gives "^a", "1", "2". The "^"
    // keeps a lock on the local name a apart from one on the global.
    Ref ref = job.resolve(node);
    LockKey key;
    key.push_back(ref.kind == Ref::Kind::Local ? ref.name : "^" + ref.name);
    if (ref.kind == Ref::Kind::Ssvn)
        throw MError("SYNTAX", job.place());
    key.insert(key.end(), ref.subs.begin(), ref.subs.end());
    return key;
}

Flow cmdLock(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = commandAt(line, index);
    LockTable& locks = job.shared.locks;
    if (cmd.args.empty()) {
        locks.releaseAll(job.pid);
        return Flow::Next;
    }
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
            continue;
        }
        job.count(PerfCounter::LockRequests);
        // The keys of one argument are gathered first and requested in a single call, so "l (a,b)"
        // asks for both together.
        std::vector<LockKey> keys;
        for (const NodePtr& n : a.names)
            keys.push_back(lockKey(job, *n));
        if (a.format == '-') {
            for (const LockKey& k : keys)
                locks.release(job.pid, k);
            continue;
        }
        // A plain LOCK gives up everything the job holds before it waits for the new keys; the
        // incremental form keeps it. After "l a,b" the job therefore holds b but not a.
        if (a.format == 0)
            locks.releaseAll(job.pid);
        // -1 stands for a wait without limit, which is why a negative timeout given by the program
        // is raised to 0, a single try.
        double timeout = a.timeout ? static_cast<double>(toNumber(job.eval(*a.timeout))) : -1;
        if (a.timeout && timeout < 0)
            timeout = 0;
        // An evaluation for the debugger also gives up its wait when the debugger does.
        const std::atomic<bool>* giveUp =
            job.evaluationDeadline ? &job.status->debug.evaluationCut : nullptr;
        bool ok = locks.acquire(job.pid, keys, job.boundedTimeout(timeout),
                                job.status->haltRequested, giveUp);
        if (!ok && !a.timeout) // only the debugger's evaluation cuts short a wait without one
            throw DebugEvaluationExpired();
        // $TEST reports the outcome of a timed LOCK; one without a timeout leaves it alone.
        if (a.timeout)
            job.test = ok;
    }
    return Flow::Next;
}

} // namespace

// READ writes its prompts and formats as WRITE does.
void writeArgumentOutput(JobContext& job, const Argument& a)
{
    // writeOne is local to this source, so code elsewhere reaches it through this function.
    writeOne(job, a);
}

// Device commands (Devices.cpp).
Flow cmdOpen(JobContext& job, const Line& line, std::size_t index);
Flow cmdUse(JobContext& job, const Line& line, std::size_t index);
Flow cmdClose(JobContext& job, const Line& line, std::size_t index);
Flow cmdRead(JobContext& job, const Line& line, std::size_t index);
// Transactions (TransactionCommands.cpp) and JOB (JobCommand.cpp).
Flow cmdTstart(JobContext& job, const Line& line, std::size_t index);
Flow cmdTcommit(JobContext& job, const Line& line, std::size_t index);
Flow cmdTrollback(JobContext& job, const Line& line, std::size_t index);
Flow cmdJob(JobContext& job, const Line& line, std::size_t index);

const std::vector<CommandDef>& commandTable()
{
    // Built on first use and unchanged afterwards, so the pointers findCommand returns stay valid.
    // HANG has its full name as abbreviation because "H" belongs to HALT.
    static const std::vector<CommandDef> table = {
        {"CLOSE", "C", ArgSyntax::Devices, cmdClose},
        {"DO", "D", ArgSyntax::Do, cmdDo},
        {"ELSE", "E", ArgSyntax::None, cmdElse},
        {"FOR", "F", ArgSyntax::For, cmdFor},
        {"GOTO", "G", ArgSyntax::Do, cmdGoto},
        {"HALT", "H", ArgSyntax::Expressions, cmdHalt}, // "H n" is HANG
        {"HANG", "HANG", ArgSyntax::Expressions, cmdHang},
        {"IF", "I", ArgSyntax::Expressions, cmdIf},
        {"JOB", "J", ArgSyntax::Job, cmdJob},
        {"KILL", "K", ArgSyntax::Kill, cmdKill},
        {"LOCK", "L", ArgSyntax::Lock, cmdLock},
        {"MERGE", "M", ArgSyntax::Merge, cmdMerge},
        {"NEW", "N", ArgSyntax::New, cmdNew},
        {"OPEN", "O", ArgSyntax::Devices, cmdOpen},
        {"QUIT", "Q", ArgSyntax::Expressions, cmdQuit},
        {"READ", "R", ArgSyntax::Read, cmdRead},
        {"SET", "S", ArgSyntax::Set, cmdSet},
        {"TCOMMIT", "TC", ArgSyntax::None, cmdTcommit},
        {"TROLLBACK", "TRO", ArgSyntax::Expressions, cmdTrollback},
        {"TSTART", "TS", ArgSyntax::Tstart, cmdTstart},
        {"USE", "U", ArgSyntax::Devices, cmdUse},
        {"WRITE", "W", ArgSyntax::Write, cmdWrite},
        {"XECUTE", "X", ArgSyntax::Xecute, cmdXecute},
        {"ZNSPACE", "ZN", ArgSyntax::Expressions, cmdZnspace},
        {"ZWRITE", "ZW", ArgSyntax::Kill, cmdZwrite},
        {"ZSYNTAXERROR", "ZSYNTAXERROR", ArgSyntax::None, cmdSyntaxError},
        {unknownCommandName, unknownCommandName, ArgSyntax::None, cmdUnknown},
    };
    return table;
}

// Only text is folded to upper case, so upper must already be in capitals. The cast to unsigned
// char is needed because std::toupper is undefined for negative values.
bool equalsUpper(std::string_view text, const char* upper)
{
    std::size_t n = std::char_traits<char>::length(upper);
    if (text.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != upper[i])
            return false;
    return true;
}

// A name matches as the exact abbreviation or in full, in any case: "s" and "Set" find SET, "SE"
// finds nothing. The result is null for an unknown name.
const CommandDef* findCommand(std::string_view name)
{
    for (const CommandDef& def : commandTable())
        if (equalsUpper(name, def.abbreviation) || equalsUpper(name, def.name))
            return &def;
    return nullptr;
}

} // namespace oskra::server
