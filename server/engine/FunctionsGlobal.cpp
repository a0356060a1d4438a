// Functions over variables, local or global alike: $DATA $GET $ORDER $QUERY $NAME
// $INCREMENT $ZPREVIOUS, and $QLENGTH $QSUBSCRIPT over a name's text. Each takes its first
// argument as a reference and leaves the storage to the evaluator's Ref operations.
#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/Functions.h"
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"
#include "server/engine/internal/Parser.h"

namespace oskra::server {

namespace {

// Evaluates the argument only when called, so callers decide whether and when its side effects
// happen. An argument that evaluates to an empty string is returned as such; only an absent or
// omitted one gives the fallback.
std::string argOr(JobContext& job, const Node& call, std::size_t i, const std::string& fallback)
{
    if (i < call.kids.size() && call.kids[i]->kind != NodeKind::Omitted)
        return job.eval(*call.kids[i]);
    return fallback;
}

// Forward when the argument is absent or omitted; a value other than 1 or -1 raises an error.
int direction(JobContext& job, const Node& call)
{
    if (call.kids.size() < 2 || call.kids[1]->kind == NodeKind::Omitted)
        return 1;
    std::string d = argOr(job, call, 1, "1");
    long long v = toInteger(d);
    if (v != 1 && v != -1)
        throw MError("FUNCTION", job.place(), "direction " + d);
    return static_cast<int>(v);
}

std::string fnData(JobContext& job, const Node& call)
{
    return std::to_string(job.data(job.resolve(*call.kids[0])));
}

std::string fnGet(JobContext& job, const Node& call)
{
    std::optional<std::string> v = job.get(job.resolve(*call.kids[0]));
    if (v)
        return std::move(*v);
    // The default is evaluated only once the lookup has found nothing, so its side effects do not
    // run when the variable has a value.
    return argOr(job, call, 1, "");
}

std::string fnOrder(JobContext& job, const Node& call)
{
    // The loop over a local array, the commonest walk, needs no Ref.
    const Node& target = *call.kids[0];
    // A call with a second argument takes the general path even for a local, because orderLocal is
    // given no direction.
    if (target.kind == NodeKind::Local && call.kids.size() == 1)
        return job.orderLocal(target);
    // A walk over a global asks this once a node: its Ref is lent, not built anew.
    JobContext::ScratchRef scratch(job);
    Ref& ref = *scratch;
    // The target is resolved before the direction is evaluated, keeping the arguments in left to
    // right order.
    job.resolveInto(target, ref);
    return job.order(ref, direction(job, call));
}

std::string fnZprevious(JobContext& job, const Node& call)
{
    return job.order(job.resolve(*call.kids[0]), -1);
}

std::string fnQuery(JobContext& job, const Node& call)
{
    Ref ref = job.resolve(*call.kids[0]);
    std::optional<Ref> next = job.query(ref, direction(job, call));
    // No next node ends the walk with an empty string.
    return next ? job.nameText(*next) : std::string();
}

std::string fnName(JobContext& job, const Node& call)
{
    Ref ref = job.resolve(*call.kids[0]);
    if (call.kids.size() > 1) {
        long long n = toInteger(job.eval(*call.kids[1]));
        if (n < 0)
            throw MError("FUNCTION", job.place(), "$NAME");
        // Only ever shortens: a larger n would otherwise pad the name with empty subscripts. With
        // n 2, G(1,2,3) becomes G(1,2); with n 0 only the unsubscripted name is left.
        if (static_cast<std::size_t>(n) < ref.subs.size())
            ref.subs.resize(static_cast<std::size_t>(n));
    }
    return job.nameText(ref);
}

std::string fnIncrement(JobContext& job, const Node& call)
{
    // Resolved once, before the amount is evaluated, and the same Ref serves both the read and the
    // write.
    Ref ref = job.resolve(*call.kids[0]);
    std::string by = canonic(argOr(job, call, 1, "1"));
    if (ref.kind == Ref::Kind::Global) {
        // This branch writes through the store and not through job.set, so the empty subscript
        // test, the noting of the global and the write count are done here.
        if (ref.subs.end() != std::find(ref.subs.begin(), ref.subs.end(), std::string()))
            throw MError("SUBSCRIPT", job.place(), job.nameText(ref));
        job.noteGlobal(ref.name);
        job.count(PerfCounter::GlobalWrites);
        std::string ns = job.globalNamespace(ref);
        std::optional<std::string> before; // what the atomic update replaced
        // The addition runs inside the update, on the value being replaced, so two jobs
        // incrementing the same node cannot both start from the same old value. A node without a
        // value counts as 0.
        std::string value = job.shared.store.update(ns, ref.name, ref.subs,
                                                    [&](const std::optional<std::string>& old) {
                                                        before = old;
                                                        return add(old.value_or("0"), by);
                                                    });
        // An empty optional records that the node had no value before, which differs from having
        // held an empty string.
        if (job.transaction.active())
            job.transaction.noteOldValue(ns, ref.name, ref.subs, std::move(before));
        return value;
    }
    // Kinds other than global use a separate read and write, with no atomic update.
    std::string value = add(job.get(ref).value_or("0"), by);
    job.set(ref, value);
    return value;
}

// The subscripts of a name's text ("^|"NS"|G(1,"a")"), evaluated as literals.
Ref parseName(JobContext& job, const std::string& text)
{
    NodePtr node = job.parseReference(text);
    if (node->kind != NodeKind::Local && node->kind != NodeKind::Global &&
        node->kind != NodeKind::Ssvn)
        throw MError("FUNCTION", job.place(), text);
    // Checked before any subscript is evaluated, so a variable or a function call as a subscript
    // is an error and not a lookup. Unary nodes are let through so that signed numbers such as -1
    // work.
    for (const NodePtr& k : node->kids)
        if (k->kind != NodeKind::Literal && k->kind != NodeKind::Unary)
            throw MError("FUNCTION", job.place(), text);
    Ref ref;
    // The kind test above leaves Ssvn as the only possibility for the last branch.
    ref.kind = node->kind == NodeKind::Local    ? Ref::Kind::Local
               : node->kind == NodeKind::Global ? Ref::Kind::Global
                                                : Ref::Kind::Ssvn;
    ref.name = node->text;
    if (node->extra)
        ref.nspace = job.eval(*node->extra);
    for (const NodePtr& k : node->kids)
        ref.subs.push_back(job.eval(*k));
    return ref;
}

std::string fnQlength(JobContext& job, std::vector<std::string>& a)
{
    // A name without subscripts gives 0.
    return std::to_string(parseName(job, a[0]).subs.size());
}

std::string fnQsubscript(JobContext& job, std::vector<std::string>& a)
{
    // Parsing comes first, so malformed text raises its error whatever the position asked for.
    Ref ref = parseName(job, a[0]);
    long long n = toInteger(a[1]);
    if (n < -1)
        throw MError("FUNCTION", job.place(), "$QSUBSCRIPT");
    // Position -1 is the namespace, 0 the name and 1 upwards the subscripts. For ^|"NS"|G(1,"a"),
    // -1 gives NS and 2 gives a.
    if (n == -1)
        return ref.nspace;
    if (n == 0) {
        // With subscripts and namespace cleared, nameText has only the name and its kind to write.
        Ref bare = ref;
        bare.subs.clear();
        bare.nspace.clear();
        return job.nameText(bare);
    }
    // n is at least 1 here, so n - 1 below cannot go negative. A position past the last subscript
    // gives an empty string, not an error.
    if (static_cast<std::size_t>(n) > ref.subs.size())
        return {};
    return ref.subs[static_cast<std::size_t>(n - 1)];
}

} // namespace

const std::vector<FunctionDef>& globalFunctions()
{
    // The FnGlvnFirst rows fill the last slot, whose functions get the call node unevaluated
    // because they need the reference and not its value. The two rows over a name's text take
    // evaluated strings, and fnQsubscript reads a[1] unchecked, relying on two arguments.
    static const std::vector<FunctionDef> table = {
        {"DATA", "D", 1, 1, FnGlvnFirst, nullptr, fnData},
        {"GET", "G", 1, 2, FnGlvnFirst, nullptr, fnGet},
        {"INCREMENT", "I", 1, 2, FnGlvnFirst, nullptr, fnIncrement},
        {"NAME", "NA", 1, 2, FnGlvnFirst, nullptr, fnName},
        {"ORDER", "O", 1, 2, FnGlvnFirst, nullptr, fnOrder},
        {"QUERY", "Q", 1, 2, FnGlvnFirst, nullptr, fnQuery},
        {"QLENGTH", "QL", 1, 1, FnEvaluateArgs, fnQlength, nullptr},
        {"QSUBSCRIPT", "QS", 2, 2, FnEvaluateArgs, fnQsubscript, nullptr},
        {"ZPREVIOUS", "ZP", 1, 1, FnGlvnFirst, nullptr, fnZprevious},
    };
    return table;
}

} // namespace oskra::server
