// Evaluator: the value of an expression tree, M operators with M's string and numeric
// semantics, and variable references resolved and read or written through the symbol
// table, the GlobalStore or the structured variables. Commands and routine calls are in
// Execution.cpp and Commands.cpp; intrinsic functions in Functions*.cpp.
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/StackGuard.h"

#include "server/engine/Collation.h"
#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/Number.h"
#include "server/engine/internal/Pattern.h"
#include "server/engine/internal/StructuredVars.h"

#include <algorithm>
#include <cctype>

namespace oskra::server {

namespace {

// Returns a reference to one of two strings that live as long as the program, so a truth costs no
// allocation until a caller copies it.
const std::string& boolText(bool b)
{
    static const std::string one = "1", zero = "0";
    return b ? one : zero;
}

// Comparison and logical operators, negated or not: their value is a truth.
bool isRelation(std::string_view op)
{
    // The first character decides, so "]]" is found by its "]" and each negated form by its
    // leading quote. The operator must not be empty.
    return std::string_view("'=<>&![]").find(op[0]) != std::string_view::npos;
}

} // namespace

// The limit is in bytes, and a value of exactly maxStringLength still passes.
void JobContext::checkLength(const std::string& value)
{
    if (value.size() > maxStringLength)
        throw MError("MAXSTRING");
}

bool JobContext::truth(const Node& node)
{
    // Conditions are mostly comparisons: their truth needs no "0" or "1" in between.
    if (node.kind == NodeKind::Binary && isRelation(node.text))
        return relation(node);
    return isTrue(eval(node));
}

// On return a and b point either at the holders or straight into the tree or the symbol table. The
// holders must outlive them, and no local may be changed while they are in use. In x_$$f() the
// routine may set x, so the left side is copied into its holder before f runs.
void JobContext::binaryOperands(const Node& node, std::string& leftHolder, std::string& rightHolder,
                                const std::string*& a, const std::string*& b)
{
    // Operands that are literals or unsubscripted locals are read in place rather than
    // copied. The left one only when the right one cannot change it by being evaluated.
    const Node& left = *node.kids[0];
    const Node& right = *node.kids[1];
    if (readInPlace(left) && readInPlace(right))
        a = &inPlace(left);
    else
        a = &(leftHolder = eval(left));
    // The right operand is read last, so it sees whatever evaluating the left one changed, and
    // nothing is evaluated after it that could invalidate the pointer.
    b = readInPlace(right) ? &inPlace(right) : &(rightHolder = eval(right));
}

// Both operands are evaluated before the operator is looked at, as M requires: there is no short
// circuit, so calls and global references on the right take effect even when the left side settles
// the result.
bool JobContext::relation(const Node& node)
{
    std::string leftValue, rightValue;
    const std::string *aRead = nullptr, *bRead = nullptr;
    binaryOperands(node, leftValue, rightValue, aRead, bRead);
    const std::string& a = *aRead;
    const std::string& b = *bRead;
    std::string_view op = node.text;
    bool negated = op[0] == '\'';
    // With the quote removed one switch serves both forms, and the length test for "]]" below
    // counts the operator's own characters alone.
    if (negated)
        op.remove_prefix(1);
    bool r = false;
    switch (op[0]) {
    case '=':
        r = a == b;
        break;
    case '<':
        r = lessThan(a, b);
        break;
    case '>':
        r = lessThan(b, a);
        break;
    // The && saves at most the conversion of b; its evaluation has already happened.
    case '&':
        r = isTrue(a) && isTrue(b);
        break;
    case '!':
        r = isTrue(a) || isTrue(b);
        break;
    case '[':
        r = b.empty() || a.find(b) != std::string::npos;
        break;
    // "]" compares bytes, so "10"]"9" is false because "1" sorts before "9". The two-character
    // "]]" asks instead whether a comes after b in subscript order.
    case ']':
        r = op.size() == 2 ? compareSubscripts(a, b) > 0 : a > b;
        break;
    default:
        throw MError("SYNTAX");
    }
    // Unequal truths act as an exclusive or: for 3'=4 the comparison gives false, negated is true,
    // and the result is true.
    return r != negated;
}

std::string JobContext::eval(const Node& node)
{
    // Each case that evaluates nodes below this one checks the stack first: every
    // recursion of the evaluator passes through such a case (or through evalInteger).
    switch (node.kind) {
    case NodeKind::Literal:
        return node.text;
    case NodeKind::Local:
        // A plain local ends the recursion, so the stack check is spent on subscripted ones alone.
        if (!node.kids.empty())
            checkEvaluationStack();
        return localValue(node);
    case NodeKind::Global:
    case NodeKind::Naked:
    case NodeKind::Ssvn:
        checkEvaluationStack();
        return fetch(resolve(node));
    case NodeKind::Indirect: {
        checkEvaluationStack();
        // With subscripts, as in @r@(1), the text must be a reference to which they are appended.
        // Without them it may be any expression: if x holds "1+2", @x gives 3.
        if (node.hasSubscripts)
            return fetch(resolve(node));
        // The tree is held here while it runs, because evaluating it can parse further text and
        // make the full expression cache drop its own pointer.
        NodePtr expr = parseExpression(eval(*node.kids[0]));
        return eval(*expr);
    }
    case NodeKind::Unary: {
        checkEvaluationStack();
        if (node.text[0] == '\'')
            return boolText(!isTrue(eval(*node.kids[0])));
        long long n = 0;
        std::string text;
        // evalInteger answers true when the result is in n and false when it had to be produced as
        // text; one of the two is filled for the return value.
        return evalInteger(node, n, text) ? integerToString(n) : text;
    }
    case NodeKind::Binary: {
        checkEvaluationStack();
        // Integer operators must be taken out first. The tests below look at one character, so a
        // single "*" that got past this branch would be computed as a power.
        if (isIntegerOperator(node.text)) {
            long long n = 0;
            std::string text;
            return evalInteger(node, n, text) ? integerToString(n) : text;
        }
        if (isRelation(node.text))
            return boolText(relation(node));
        char op = node.text[0];
        std::string leftValue, rightValue;
        const std::string *a = nullptr, *b = nullptr;
        binaryOperands(node, leftValue, rightValue, a, b);
        if (op == '/')
            return divide(*a, *b);
        if (op == '*')
            return power(*a, *b);
        // Whatever operator is left is concatenation. A left operand in its holder gives up its
        // buffer; one read in place belongs to the tree or to a variable and has to be copied.
        std::string joined = a == &leftValue ? std::move(leftValue) : *a;
        joined += *b;
        // Two operands that are each within the limit can exceed it once joined.
        checkLength(joined);
        return joined;
    }
    case NodeKind::Pattern: {
        checkEvaluationStack();
        std::string subject = eval(*node.kids[0]);
        // A second child means the pattern itself is computed at run time; otherwise it is the
        // node's own text.
        std::string pat = node.kids.size() > 1 ? eval(*node.kids[1]) : node.text;
        return boolText(patternMatch(subject, pat) != node.negated);
    }
    case NodeKind::Function:
        checkEvaluationStack();
        return callFunction(node);
    case NodeKind::Extrinsic:
        return callExtrinsic(node);
    case NodeKind::Special:
        if (!node.special)
            throw MError("SVNOTFOUND", place(), "$" + node.text);
        return node.special->get(*this);
    // These have no value of their own. Code that accepts them, such as callFunction for an
    // omitted argument, must test for them before calling eval.
    case NodeKind::ByRef:
    case NodeKind::Omitted:
        break;
    }
    throw MError("SYNTAX");
}

bool JobContext::readInPlace(const Node& node)
{
    return node.kind == NodeKind::Literal || (node.kind == NodeKind::Local && node.kids.empty());
}

// Valid only for nodes that readInPlace accepts. The reference points into the tree or the symbol
// table, so it must not be kept across anything that may set or kill the local. An undefined local
// raises UNDEFINED here as well.
const std::string& JobContext::inPlace(const Node& node)
{
    return node.kind == NodeKind::Literal ? node.text : localValue(node);
}

// The result may refer to the holder, which the caller must keep alive as long as the result. An
// omitted operand reads as the empty string.
const std::string& JobContext::operand(const Node& node, std::string& holder)
{
    if (readInPlace(node))
        return inPlace(node);
    if (node.kind == NodeKind::Omitted)
        holder.clear();
    else
        holder = eval(node);
    return holder;
}

// Tells whether evaluating the node leaves the job's state as it was; it may still fail, for
// instance on an undefined local. The answer depends on the tree alone, so it is worked out once
// and kept in the node.
bool JobContext::changesNothing(const Node& node)
{
    NodeFacts::Known known = node.facts.pure();
    if (known != NodeFacts::Known::Nothing)
        return known == NodeFacts::Known::Yes;
    bool pure = false;
    switch (node.kind) {
    case NodeKind::Literal:
    case NodeKind::Local:
    case NodeKind::Unary:
    case NodeKind::Binary:
        // A node without children passes at once, while x(^g(1)) fails through its subscript.
        // Global references fall to the default because resolving one moves the naked indicator,
        // and function calls because they can run other code.
        pure = std::all_of(node.kids.begin(), node.kids.end(),
                           [](const NodePtr& k) { return changesNothing(*k); });
        break;
    case NodeKind::Omitted:
        pure = true;
        break;
    default:
        break;
    }
    node.facts.notePure(pure);
    return pure;
}

const Subscripts& JobContext::evalSubscripts(const Node& local, Subscripts& into)
{
    // Resizing keeps the strings already in the list, so their buffers are reused by the
    // assignments below. Each of them is overwritten, so no earlier subscript survives.
    into.resize(local.kids.size());
    for (std::size_t i = 0; i < local.kids.size(); ++i) {
        const Node& kid = *local.kids[i];
        // A literal or a plain local is copied once, not first into a value of its own.
        if (readInPlace(kid))
            into[i] = inPlace(kid);
        else
            into[i] = eval(kid);
    }
    return into;
}

const std::string& JobContext::localValue(const Node& node)
{
    return localEntry(node).text();
}

// The reference points into the symbol table and holds until that variable is changed. It gives
// the stored value itself, so an integer can be passed on without being turned into text.
const LocalValue& JobContext::localEntry(const Node& node)
{
    // The commonest read of all, without building a Ref.
    if (node.kids.empty()) {
        const LocalNode* found = locals.findVariable(node.text, nameIdOf(node));
        // A node can exist without a value, as x does when only x(1) was set, so both cases count
        // as undefined.
        if (!found || !found->value)
            throw MError("UNDEFINED", place(), node.text);
        return *found->value;
    }
    ScratchList list(*this);
    const Subscripts& subs = evalSubscripts(node, *list);
    const LocalNode* found = locals.find(node.text, subs, nameIdOf(node));
    if (!found || !found->value)
        throw MError("UNDEFINED", place(), nameText(Ref{Ref::Kind::Local, node.text, {}, subs}));
    return *found->value;
}

// Steps forward one subscript at the last level of the reference.
std::string JobContext::orderLocal(const Node& local)
{
    // "$o(x(n))" with n a literal or a plain local: the subscript is read where it is.
    if (local.kids.size() == 1 && readInPlace(*local.kids[0]))
        return locals.orderFirstLevel(local.text, inPlace(*local.kids[0]), nameIdOf(local));
    ScratchList list(*this);
    const Subscripts& subs = evalSubscripts(local, *list);
    // An empty last subscript asks for the first one at that level, so it is left out of the test:
    // x("a","") is accepted and x("","a") is not. The test for an empty list comes first because
    // end() - 1 would be invalid on it.
    if (subs.empty() ||
        std::any_of(subs.begin(), subs.end() - 1, [](const std::string& s) { return s.empty(); }))
        throw MError("SUBSCRIPT", place(), nameText(Ref{Ref::Kind::Local, local.text, {}, subs}));
    return locals.order(local.text, subs, 1, nameIdOf(local));
}

// ---------------------------------------------------------------- references

Ref JobContext::resolve(const Node& node)
{
    Ref ref;
    resolveInto(node, ref);
    return ref;
}

// Fills a Ref that may still hold an earlier reference. The fields not written by every case are
// reset here; kind and name are set by each case that succeeds.
void JobContext::resolveInto(const Node& node, Ref& ref)
{
    ref.nspace.clear();
    ref.subs.clear();
    ref.nameId = 0;
    auto evalSubs = [&](std::size_t from) {
        ref.subs.reserve(ref.subs.size() + node.kids.size() - from);
        for (std::size_t i = from; i < node.kids.size(); ++i)
            ref.subs.push_back(eval(*node.kids[i]));
    };
    switch (node.kind) {
    case NodeKind::Local:
        ref.kind = Ref::Kind::Local;
        ref.name = node.text;
        ref.nameId = nameIdOf(node);
        evalSubs(0);
        return;
    case NodeKind::Global:
        ref.kind = Ref::Kind::Global;
        ref.name = node.text;
        // The namespace expression comes before the subscripts, following the order in which the
        // reference is written.
        if (node.extra)
            ref.nspace = eval(*node.extra);
        evalSubs(0);
        // Recorded after the subscripts, which may contain global references of their own:
        // ^a(^b(1)) must leave the indicator at ^a.
        naked = ref;
        return;
    case NodeKind::Naked: {
        if (!naked)
            throw MError("NAKED", place());
        // The indicator is copied before the new subscripts are evaluated, since they may move it.
        // After ^x(1,2), the reference ^(3,4) drops the 2 and becomes ^x(1,3,4), which is then the
        // new indicator.
        ref = *naked;
        if (!ref.subs.empty())
            ref.subs.pop_back();
        evalSubs(0);
        naked = ref;
        return;
    }
    case NodeKind::Ssvn:
        ref.kind = Ref::Kind::Ssvn;
        ref.name = node.text;
        evalSubs(0);
        return;
    case NodeKind::Indirect: {
        // The first child yields the text of the reference and the others are subscripts to
        // append: with r holding "x(1,2)", @r@(3) resolves to x(1,2,3). The text may itself be an
        // indirection, which the recursive call follows.
        NodePtr target = parseReference(eval(*node.kids[0]));
        resolveInto(*target, ref);
        if (node.hasSubscripts)
            for (std::size_t i = 1; i < node.kids.size(); ++i)
                ref.subs.push_back(eval(*node.kids[i]));
        // The inner call recorded the reference without the appended subscripts, and evaluating
        // those may have moved the indicator again, so the complete reference is recorded now.
        if (ref.kind == Ref::Kind::Global)
            naked = ref;
        return;
    }
    default:
        throw MError("SYNTAX");
    }
}

std::string JobContext::globalNamespace(const Ref& ref)
{
    // No namespace in the reference means the job's current one.
    if (ref.nspace.empty())
        return nspace;
    std::string ns = ref.nspace;
    for (char& c : ns)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The name is compared in upper case, and the current namespace needs no lookup. The error
    // shows the name as it was written.
    if (ns != nspace && !shared.store.namespaceExists(ns))
        throw MError("NAMESPACE", place(), ref.nspace);
    return ns;
}

void JobContext::noteGlobal(const std::string& name)
{
    // The job's own copy of the name lets repeated references to one global return without taking
    // the status lock.
    if (name == m_lastGlobal)
        return;
    m_lastGlobal = name;
    std::lock_guard lock(status->mutex);
    status->lastGlobal = "^" + name;
}

namespace {

bool hasEmptySubscript(const Subscripts& subs)
{
    return std::any_of(subs.begin(), subs.end(), [](const std::string& s) { return s.empty(); });
}

} // namespace

// An empty optional means that the node has no value; whether that is an error is left to the
// caller, as in fetch.
std::optional<std::string> JobContext::get(const Ref& ref)
{
    switch (ref.kind) {
    case Ref::Kind::Local: {
        const LocalNode* node = locals.find(ref.name, ref.subs, ref.nameId);
        if (!node || !node->value)
            return std::nullopt;
        return node->value->text();
    }
    case Ref::Kind::Global:
        noteGlobal(ref.name);
        count(PerfCounter::GlobalReads);
        // set refuses empty subscripts, so such a node cannot have a value and the store is not
        // asked. The attempt still counts as a read.
        if (hasEmptySubscript(ref.subs))
            return std::nullopt;
        return shared.store.get(globalNamespace(ref), ref.name, ref.subs);
    case Ref::Kind::Ssvn:
        return ssvnGet(*this, ref);
    }
    return std::nullopt;
}

std::string JobContext::fetch(const Ref& ref)
{
    std::optional<std::string> v = get(ref);
    if (!v)
        throw MError("UNDEFINED", place(), nameText(ref));
    // The string is part of the optional, so it would be copied without the move.
    return std::move(*v);
}

// A local is returned where it is stored and the holder stays untouched; other kinds are fetched
// into the holder. The result therefore depends on both the holder and the local staying as they
// are.
const std::string& JobContext::fetchInPlace(const Ref& ref, std::string& holder)
{
    if (ref.kind != Ref::Kind::Local)
        return holder = fetch(ref);
    const LocalNode* node = locals.find(ref.name, ref.subs, ref.nameId);
    if (!node || !node->value)
        throw MError("UNDEFINED", place(), nameText(ref));
    return node->value->text();
}

// The result tells whether the value is a plain integer, so that the caller can fall back on text.
// An undefined variable is an error here, not a false.
bool JobContext::fetchInteger(const Ref& ref, long long& out)
{
    if (ref.kind != Ref::Kind::Local)
        return plainInteger(fetch(ref), out);
    const LocalNode* node = locals.find(ref.name, ref.subs, ref.nameId);
    if (!node || !node->value)
        throw MError("UNDEFINED", place(), nameText(ref));
    return node->value->integer(out);
}

// Length and subscripts are checked before anything is noted, counted or stored, so a refused
// value leaves no trace.
void JobContext::set(const Ref& ref, const std::string& value)
{
    checkLength(value);
    if (hasEmptySubscript(ref.subs))
        throw MError("SUBSCRIPT", place(), nameText(ref));
    switch (ref.kind) {
    case Ref::Kind::Local:
        storeLocal(ref.name, ref.subs, value, ref.nameId);
        return;
    case Ref::Kind::Global: {
        noteGlobal(ref.name);
        std::string ns = globalNamespace(ref);
        // The transaction must be told while the store still holds the old value.
        if (transaction.active())
            transaction.beforeSet(shared.store, ns, ref.name, ref.subs);
        count(PerfCounter::GlobalWrites);
        shared.store.set(ns, ref.name, ref.subs, value);
        // Setting any node of these two globals, in whatever namespace, reports a change of
        // routines. kill tests the same names, so the two conditions must stay alike.
        if (ref.name == "rOBJ" || ref.name == "ROUTINE")
            routinesChanged();
        return;
    }
    case Ref::Kind::Ssvn:
        throw MError("PROTECT", place(), nameText(ref));
    }
}

void JobContext::setInteger(const Ref& ref, long long value)
{
    // Stores that keep text take the integer through set, with its checks and its transaction
    // handling.
    if (ref.kind != Ref::Kind::Local) {
        set(ref, integerToString(value));
        return;
    }
    if (ref.subs.empty() && locals.replaceWithInteger(ref.name, ref.nameId, value))
        return;
    // storeLocal does not look for empty subscripts, so this path repeats the test made by set.
    if (hasEmptySubscript(ref.subs))
        throw MError("SUBSCRIPT", place(), nameText(ref));
    storeLocal(ref.name, ref.subs, LocalValue::ofInteger(value), ref.nameId);
}

// The setLocal overloads store at the variable's own node with an empty subscript list. Children
// of the node are ignored, so it must be an unsubscripted local.
void JobContext::setLocal(const Node& local, std::string value)
{
    checkLength(value);
    storeLocal(local.text, {}, std::move(value), nameIdOf(local));
}

void JobContext::setLocal(const Node& local, LocalValue&& value)
{
    if (value.bytes() > maxStringLength) // an integer is short: its text is not written
        checkLength(value.text());
    storeLocal(local.text, {}, std::move(value), nameIdOf(local));
}

void JobContext::setLocal(const Node& local, long long value)
{
    // When the value cannot be replaced in place, the ordinary store below does the work.
    if (locals.replaceWithInteger(local.text, nameIdOf(local), value))
        return;
    storeLocal(local.text, {}, LocalValue::ofInteger(value), nameIdOf(local));
}

void JobContext::storeLocal(const std::string& name, const Subscripts& subs, LocalValue&& value,
                            std::uint32_t id)
{
    // The limit is read at each store, so a new setting applies from the next one on. Relaxed
    // order is enough because the number guards no other data.
    if (!locals.set(name, subs, std::move(value), id,
                    shared.localsLimit.load(std::memory_order_relaxed)))
        throw MError("STORE", place(), name);
}

std::uint32_t JobContext::noteNameId(const Node& local)
{
    std::uint32_t id = localNameId(local.text);
    // An id of 0 is noted in the node as maxNameIds while the caller gets the 0 itself, so code
    // reading the note has to treat maxNameIds as no id.
    local.nameId.note(id == 0 ? maxNameIds : id); // beyond the numbered names: none
    return id;
}

// Removes the node and everything below it; without subscripts that is the whole variable.
// Structured variables, which set refuses, can be killed through their own handler.
void JobContext::kill(const Ref& ref)
{
    switch (ref.kind) {
    case Ref::Kind::Local:
        locals.kill(ref.name, ref.subs);
        return;
    case Ref::Kind::Global: {
        noteGlobal(ref.name);
        std::string ns = globalNamespace(ref);
        if (transaction.active())
            transaction.beforeKill(shared.store, ns, ref.name, ref.subs);
        count(PerfCounter::GlobalKills);
        shared.store.kill(ns, ref.name, ref.subs);
        if (ref.name == "rOBJ" || ref.name == "ROUTINE")
            routinesChanged();
        return;
    }
    case Ref::Kind::Ssvn:
        ssvnKill(*this, ref);
        return;
    }
}

// Gives the $DATA number: 0 for nothing, 1 for a value, 10 for descendants alone, 11 for both.
int JobContext::data(const Ref& ref)
{
    switch (ref.kind) {
    case Ref::Kind::Local:
        return locals.data(ref.name, ref.subs, ref.nameId);
    case Ref::Kind::Global:
        noteGlobal(ref.name);
        count(PerfCounter::GlobalReads);
        if (hasEmptySubscript(ref.subs))
            return 0;
        return shared.store.data(globalNamespace(ref), ref.name, ref.subs);
    case Ref::Kind::Ssvn:
        return ssvnData(*this, ref);
    }
    return 0;
}

std::string JobContext::order(const Ref& ref, int direction)
{
    if (ref.subs.empty())
        throw MError("SUBSCRIPT", place(), nameText(ref));
    // The list is known not to be empty, so end() - 1 is valid. The last subscript may be empty,
    // which starts at the edge of the level, first or last by direction.
    if (std::any_of(ref.subs.begin(), ref.subs.end() - 1,
                    [](const std::string& s) { return s.empty(); }))
        throw MError("SUBSCRIPT", place(), nameText(ref));
    switch (ref.kind) {
    case Ref::Kind::Local:
        return locals.order(ref.name, ref.subs, direction, ref.nameId);
    case Ref::Kind::Global:
        noteGlobal(ref.name);
        count(PerfCounter::OrderSteps);
        return shared.store.order(globalNamespace(ref), ref.name, ref.subs, direction);
    case Ref::Kind::Ssvn:
        return ssvnOrder(*this, ref, direction);
    }
    return {};
}

// Finds the next node with a value in the given direction, at any depth; an empty optional means
// there is none.
std::optional<Ref> JobContext::query(const Ref& ref, int direction)
{
    std::optional<Subscripts> subs;
    switch (ref.kind) {
    case Ref::Kind::Local:
        subs = locals.query(ref.name, ref.subs, direction);
        break;
    case Ref::Kind::Global:
        noteGlobal(ref.name);
        count(PerfCounter::OrderSteps);
        subs = shared.store.query(globalNamespace(ref), ref.name, ref.subs, direction);
        break;
    case Ref::Kind::Ssvn:
        throw MError("SUBSCRIPT", place(), nameText(ref));
    }
    if (!subs)
        return std::nullopt;
    // Name, namespace and name id carry over and only the subscripts change, so the result can be
    // passed straight to get or to another query.
    Ref out = ref;
    out.subs = std::move(*subs);
    return out;
}

// Writes the reference in M syntax, for example ^|"APP"|x for a global x with an explicit
// namespace APP. The namespace appears as the reference holds it, not in upper case.
std::string JobContext::nameText(const Ref& ref) const
{
    std::string out;
    switch (ref.kind) {
    case Ref::Kind::Local:
        out = ref.name;
        break;
    case Ref::Kind::Global:
        out = "^";
        if (!ref.nspace.empty())
            out += "|\"" + ref.nspace + "\"|";
        out += ref.name;
        break;
    case Ref::Kind::Ssvn:
        out = "^$" + ref.name;
        break;
    }
    if (!ref.subs.empty()) {
        out += '(';
        for (std::size_t i = 0; i < ref.subs.size(); ++i) {
            if (i)
                out += ',';
            out += subscriptLiteral(ref.subs[i]);
        }
        out += ')';
    }
    return out;
}

// ---------------------------------------------------------------- calls

std::string JobContext::callFunction(const Node& call)
{
    const FunctionDef* def = call.function;
    // A call not bound to a built-in definition is looked up by name each time it runs, among the
    // functions registered with the engine.
    if (!def) {
        ViewService fn = shared.function(call.text);
        if (!fn)
            throw MError("FUNCTION", place(), "$" + call.text);
        std::vector<std::string> args;
        // Such a function receives plain strings, so it cannot tell an omitted argument from an
        // empty one.
        for (const NodePtr& k : call.kids)
            args.push_back(k->kind == NodeKind::Omitted ? std::string() : eval(*k));
        std::string result = fn(*job, args);
        checkLength(result);
        return result;
    }
    // Functions with this flag get finished values. The others receive the call node and decide
    // themselves which arguments to evaluate, and how.
    if (def->flags & FnEvaluateArgs) {
        ScratchList list(*this);
        std::vector<std::string>& args = *list;
        args.resize(call.kids.size());
        for (std::size_t i = 0; i < call.kids.size(); ++i) {
            const Node& k = *call.kids[i];
            // The list can hold strings from an earlier use, which resize keeps, so an omitted
            // argument must be cleared explicitly.
            if (k.kind == NodeKind::Omitted)
                args[i].clear();
            else
                args[i] = eval(k);
        }
        return def->value(*this, args);
    }
    return def->node(*this, call);
}

LocalValue JobContext::extrinsicValue(const Node& call)
{
    // The parameter hides the method of the same name, hence this->. The final true marks the call
    // as extrinsic, which makes its frame restore $TEST on return.
    std::optional<LocalValue> v = this->call(call.entry, call.kids, call.hasSubscripts, true);
    // A routine that ends without a value is valid for DO but not inside an expression.
    if (!v)
        throw MError("QUIT", place(), "no value");
    return std::move(*v);
}

std::string JobContext::callExtrinsic(const Node& call)
{
    // The text is made only here; callers that can use an integer as it is take extrinsicValue
    // instead.
    return extrinsicValue(call).takeText();
}

} // namespace oskra::server
