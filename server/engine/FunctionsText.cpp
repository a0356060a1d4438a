// $TEXT: a routine line by its entry reference. $TEXT(lab), $TEXT(lab+n), $TEXT(+n) and
// the same with ^ROU; $TEXT(^ROU) is the first line and $TEXT(+0) the routine's name.
// $TEXT(@x) takes the whole entry reference from x. A line, label or routine that does
// not exist gives "". Lines come from the routine as loaded to run.
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"
#include "server/engine/internal/Parser.h"

namespace oskra::server {

namespace {

std::string lineText(JobContext& job, const EntryRef& ref, int indirections)
{
    // "@x" alone names the whole reference; "@x+1^ROU" only the label.
    if (ref.labelIndirect && !ref.offset && ref.routine.empty() && !ref.routineIndirect) {
        std::string text = job.eval(*ref.labelIndirect);
        if (indirections > 20)
            throw MError("SYNTAX", job.place(), text);
        return lineText(job, Parser::parseEntryRef(text), indirections + 1);
    }
    std::string label = ref.labelIndirect ? job.eval(*ref.labelIndirect) : ref.label;
    std::string name = ref.routineIndirect ? job.eval(*ref.routineIndirect) : ref.routine;
    long long offset = ref.offset ? toInteger(job.eval(*ref.offset)) : 0;
    RoutinePtr routine = name.empty() ? job.runningRoutine() : job.loadRoutine(name);
    if (!routine)
        return {};
    long long index = 0;
    if (!label.empty()) {
        auto it = routine->labels.find(label);
        if (it == routine->labels.end())
            return {};
        index = static_cast<long long>(it->second) + offset;
    } else if (ref.offset) {
        if (offset == 0)
            return routine->name;
        index = offset - 1;
    }
    if (index < 0 || index >= static_cast<long long>(routine->lines.size()))
        return {};
    return routine->lines[static_cast<std::size_t>(index)]->source;
}

std::string fnText(JobContext& job, const Node& call)
{
    return lineText(job, call.entry, 0);
}

} // namespace

const std::vector<FunctionDef>& textFunctions()
{
    static const std::vector<FunctionDef> table = {
        {"TEXT", "T", 0, 0, 0, nullptr, fnText},
    };
    return table;
}

} // namespace oskra::server
