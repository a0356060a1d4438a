// JOB entryref[(actuals)][:parameters][:timeout]: a new job of the same engine, on its own
// thread, in the starter's namespace, with a null principal device (its output is
// dropped). The actual parameters are passed by value; the job runs DO of the entry
// reference and ends with it. $ZCHILD gets its number; a time-out sets $TEST. The
// parameters are read by the parser and have no effect.
#include "server/engine/internal/Intrinsics.h"

#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"

#include <cctype>

namespace oskra::server {

namespace {

// A routine name or label as it may appear in a DO argument: "%"? alpha alnum*, or a
// numeric label. Indirect names are checked so that they cannot add commands.
bool isEntryName(const std::string& name, bool numericAllowed)
{
    if (name.empty())
        return false;
    bool digits = true;
    for (char c : name)
        digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits)
        return numericAllowed;
    std::size_t i = name[0] == '%' ? 1 : 0;
    if (i >= name.size() || !std::isalpha(static_cast<unsigned char>(name[i])))
        return false;
    for (; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

std::string literal(const std::string& value)
{
    std::string out = "\"";
    for (char c : value) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// The DO command line the new job runs.
std::string entryCommand(JobContext& job, const Argument& a)
{
    const EntryRef& e = a.entry;
    std::string label = e.labelIndirect ? job.eval(*e.labelIndirect) : e.label;
    std::string routine = e.routineIndirect ? job.eval(*e.routineIndirect) : e.routine;
    if (routine.empty()) {
        RoutinePtr running = job.runningRoutine();
        if (!running)
            throw MError("NOLINE", job.place(), label);
        routine = running->name;
    }
    if (!isEntryName(routine, false) || (!label.empty() && !isEntryName(label, true)))
        throw MError("NOLINE", job.place(), label + "^" + routine);
    if (!job.shared.native(routine, label)) {
        RoutinePtr target = job.loadRoutine(routine);
        if (!target)
            throw MError("NOROUTINE", job.place(),
                         label.empty() ? "^" + routine : label + "^" + routine);
        if (!label.empty() && !target->labels.count(label))
            throw MError("NOLINE", job.place(), label + "^" + routine);
    }

    std::string line = "D " + label;
    if (e.offset)
        line += "+" + std::to_string(toInteger(job.eval(*e.offset)));
    line += "^" + routine;
    if (a.hasActuals) {
        line += "(";
        for (std::size_t i = 0; i < a.actuals.size(); ++i) {
            const Node& actual = *a.actuals[i];
            if (i)
                line += ",";
            if (actual.kind == NodeKind::ByRef)
                throw MError("PARAMETER", job.place(), "JOB passes values only");
            if (actual.kind != NodeKind::Omitted)
                line += literal(job.eval(actual));
        }
        line += ")";
    }
    return line;
}

} // namespace

Flow cmdJob(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = line.commands[index];
    if (cmd.args.empty())
        throw MError("SYNTAX", job.place());
    for (const Argument& a : cmd.args) {
        if (a.indirect) {
            job.runArgumentIndirection(cmd, *a.indirect);
            continue;
        }
        std::string commandLine = entryCommand(job, a);
        bool timed = a.timeout != nullptr;
        if (timed)
            job.eval(*a.timeout); // a new thread starts at once; the wait is never needed

        JobOptions options;
        options.nspace = job.nspace;
        options.device = nullptr; // the null device
        options.deviceName = "|NULL|";
        std::unique_ptr<Job> child = job.engine.createJob(options);
        int pid = child->pid();
        std::shared_ptr<JobStatus> status = job.shared.jobs.find(pid);
        try {
            job.shared.background.start(std::move(child), std::move(status), commandLine);
        } catch (const MError& e) {
            if (!timed)
                throw MError(e.code(), job.place(), e.detail());
            job.test = false;
            continue;
        }
        job.childPid = pid;
        if (timed)
            job.test = true;
    }
    return Flow::Next;
}

} // namespace oskra::server
