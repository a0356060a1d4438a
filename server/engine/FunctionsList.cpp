// The $LIST family: $LISTBUILD $LIST $LISTGET $LISTLENGTH $LISTDATA $LISTFIND and the SET
// form of $LIST, over the element encoding of ListValues. A value that is not a
// well-formed list raises <LIST>; an undefined element read by $LIST raises <NULL VALUE>.
#include "server/engine/internal/Functions.h"
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/ListValues.h"
#include "server/engine/internal/Number.h"

namespace oskra::server {

namespace {

using Args = std::vector<std::string>;

// Decodes a list string into elements that each carry an optional value plus the offset and size
// of their encoded bytes, and answers from those. The read functions all go through this helper,
// which turns a failed decode into <LIST>. Sublist reads and assignments cut the original string
// by offset instead of encoding again, so untouched elements keep their exact bytes. The table at
// the end binds each name to its argument limits, its handler and, for $LIST, its assignment form.
std::vector<ListElement> elements(JobContext& job, const std::string& list)
{
    auto decoded = decodeList(list);
    if (!decoded)
        throw MError("LIST", job.place());
    // The vector is moved out explicitly, since returning *decoded from a local optional would
    // copy it.
    return std::move(*decoded);
}

// A 1-based position argument; -1 means the last element.
long long position(const std::string& text, std::size_t count)
{
    // On an empty list -1 becomes 0, which lies below the first position.
    if (text == "-1")
        return static_cast<long long>(count);
    return toInteger(text);
}

// Works on the unevaluated call, because an omitted argument must become an undefined element and
// not an empty string.
std::string fnListbuild(JobContext& job, const Node& call)
{
    std::string out;
    for (const NodePtr& k : call.kids) {
        if (k->kind == NodeKind::Omitted)
            out += encodeUndefinedElement();
        else
            out += encodeListElement(job.eval(*k));
        // Checked after each element, so an oversized list stops early instead of being built
        // whole.
        JobContext::checkLength(out);
    }
    return out;
}

std::string fnList(JobContext& job, Args& a)
{
    auto items = elements(job, a[0]);
    long long from = a.size() > 1 ? position(a[1], items.size()) : 1;
    if (a.size() < 3) {
        // One position asks for a value: outside the list gives "", while an existing element
        // without a value raises the error below.
        if (from < 1 || from > static_cast<long long>(items.size()))
            return {};
        const ListElement& e = items[static_cast<std::size_t>(from - 1)];
        if (!e.value)
            throw MError("NULL VALUE", job.place());
        return *e.value;
    }
    long long to = position(a[2], items.size());
    if (from < 1)
        from = 1;
    // The range is clipped to the list: on three elements, 2 to 9 becomes 2 to 3, and 5 to 9
    // becomes 5 to 3, which is empty.
    if (to > static_cast<long long>(items.size()))
        to = static_cast<long long>(items.size());
    if (from > to)
        return {};
    const ListElement& first = items[static_cast<std::size_t>(from - 1)];
    const ListElement& last = items[static_cast<std::size_t>(to - 1)];
    // The result is itself a list, copied as encoded bytes from the start of the first element to
    // the end of the last, so undefined elements inside the range raise nothing.
    return a[0].substr(first.offset, last.offset + last.size - first.offset);
}

std::string fnListget(JobContext& job, Args& a)
{
    auto items = elements(job, a[0]);
    long long pos = a.size() > 1 ? position(a[1], items.size()) : 1;
    std::string fallback = a.size() > 2 ? a[2] : std::string();
    if (pos < 1 || pos > static_cast<long long>(items.size()))
        return fallback;
    const ListElement& e = items[static_cast<std::size_t>(pos - 1)];
    // An undefined element gives the same fallback as a position outside the list.
    return e.value ? *e.value : fallback;
}

std::string fnListlength(JobContext& job, Args& a)
{
    return std::to_string(elements(job, a[0]).size());
}

std::string fnListdata(JobContext& job, Args& a)
{
    auto items = elements(job, a[0]);
    long long pos = a.size() > 1 ? position(a[1], items.size()) : 1;
    if (pos < 1 || pos > static_cast<long long>(items.size()))
        return "0";
    // An element holding an empty string still counts as defined; only one without a value gives
    // 0.
    return items[static_cast<std::size_t>(pos - 1)].value ? "1" : "0";
}

std::string fnListfind(JobContext& job, Args& a)
{
    auto items = elements(job, a[0]);
    long long after = a.size() > 2 ? toInteger(a[2]) : 0;
    // The third argument is the number of elements to skip, which equals the 0-based index to
    // start from: 2 starts at the third element. Undefined elements match nothing, not even "".
    for (std::size_t i = static_cast<std::size_t>(std::max(0LL, after)); i < items.size(); ++i)
        if (items[i].value && *items[i].value == a[1])
            return std::to_string(i + 1);
    return "0";
}

// With sublist false, value is one element's value put at from; with true, value is a
// list whose elements replace elements from..to.
std::string setList(const std::string& old, long long from, long long to, const std::string& value,
                    bool sublist)
{
    auto decoded = decodeList(old);
    if (!decoded)
        throw MError("LIST");
    auto& items = *decoded;
    std::size_t count = items.size();
    if (from == -1)
        from = static_cast<long long>(count);
    if (to == -1)
        to = static_cast<long long>(count);
    // A range may end one before it starts, which replaces nothing and inserts: 2 to 1 puts the
    // new elements before the second. An empty list turns -1 into 0 and fails here.
    if (from < 1 || (sublist && to < from - 1))
        throw MError("LIST");
    std::string replacement;
    if (sublist) {
        if (!decodeList(value))
            throw MError("LIST");
        replacement = value;
    } else {
        replacement = encodeListElement(value);
        to = from;
    }
    std::string out;
    std::size_t first = static_cast<std::size_t>(from - 1);
    if (first >= count) {
        out = old;
        // The gap is filled with undefined elements: writing position 5 of a two-element list adds
        // elements 3 and 4 first.
        for (std::size_t i = count; i < first; ++i)
            out += encodeUndefinedElement();
        out += replacement;
    } else {
        std::size_t last = std::min(count, static_cast<std::size_t>(std::max(to, from - 1)));
        std::size_t begin = items[first].offset;
        // When the range is empty, end equals begin, so the cut below removes no bytes.
        std::size_t end = last > first ? items[last - 1].offset + items[last - 1].size : begin;
        out = old.substr(0, begin) + replacement + old.substr(end);
    }
    JobContext::checkLength(out);
    return out;
}

// SET $LIST(v,from)=value puts one element; SET $LIST(v,from,to)=list replaces a range.
std::string setFormOfList(JobContext& job, const Node& target, const std::string& old,
                          const std::string& value)
{
    long long from = toInteger(argumentOr(job, target, 1, "1"));
    long long to = toInteger(argumentOr(job, target, 2, std::to_string(from)));
    // The presence of a third argument, even an omitted one, selects the range form; its end then
    // defaults to from.
    return setList(old, from, to, value, target.kids.size() > 2);
}

} // namespace

const std::vector<FunctionDef>& listFunctions()
{
    // Handlers that take evaluated strings fill the first function slot and carry FnEvaluateArgs;
    // those that take the call node fill the second. The table is static because lookups return
    // pointers into it.
    static const std::vector<FunctionDef> table = {
        {"LISTBUILD", "LB", 0, 255, 0, nullptr, fnListbuild},
        {"LIST", "LI", 1, 3, FnEvaluateArgs | FnSettable, fnList, nullptr, setFormOfList},
        {"LISTGET", "LG", 1, 3, FnEvaluateArgs, fnListget, nullptr},
        {"LISTLENGTH", "LL", 1, 1, FnEvaluateArgs, fnListlength, nullptr},
        {"LISTDATA", "LD", 1, 2, FnEvaluateArgs, fnListdata, nullptr},
        {"LISTFIND", "LF", 2, 3, FnEvaluateArgs, fnListfind, nullptr},
    };
    return table;
}

} // namespace oskra::server
