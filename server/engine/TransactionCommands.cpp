// TSTART, TCOMMIT and TROLLBACK over the job's undo log (internal/Transaction.h). TSTART's
// restart variables and transaction parameters are read by the parser and have no effect
// here: a transaction is never restarted.
#include "server/engine/internal/Intrinsics.h"

#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"

namespace oskra::server {

Flow cmdTstart(JobContext& job, const Line&, std::size_t)
{
    if (job.transaction.level() >= Transaction::maxLevel)
        throw MError("TLEVEL", job.place(), "transactions nested too deep");
    job.transaction.start();
    return Flow::Next;
}

Flow cmdTcommit(JobContext& job, const Line&, std::size_t)
{
    if (!job.transaction.active())
        throw MError("TLEVEL", job.place(), "no transaction in progress");
    job.transaction.commit();
    return Flow::Next;
}

// TROLLBACK undoes the whole transaction; TROLLBACK n goes back to level n, and a
// negative n counts back from the current level.
Flow cmdTrollback(JobContext& job, const Line& line, std::size_t index)
{
    const Command& cmd = line.commands[index];
    int level = job.transaction.level();
    if (level == 0)
        throw MError("TLEVEL", job.place(), "no transaction in progress");
    long long target = 0;
    if (!cmd.args.empty()) {
        if (cmd.args.size() > 1 || cmd.args[0].timeout)
            throw MError("SYNTAX", job.place());
        target = toInteger(job.eval(*cmd.args[0].value));
        if (target < 0)
            target += level;
    }
    if (target < 0 || target >= level)
        throw MError("TLEVEL", job.place(),
                     "cannot roll back to level " + std::to_string(target) + " from " +
                         std::to_string(level));
    job.transaction.rollback(job.shared.store, static_cast<int>(target));
    job.routinesChanged(); // the rollback may have put back routine source or objects
    return Flow::Next;
}

} // namespace oskra::server
