// $STACK(n) and $STACK(n, "PLACE" / "MCODE" / "ECODE"), and the special variables of error
// processing: $ECODE, $ESTACK, $ZERROR. The state behind them is the job's
// (ErrorTraps.cpp); this file only reads and sets it.
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"

#include <algorithm>

#include <cctype>

namespace oskra::server {

namespace {

// Answers questions about the job's execution stack and exposes the error variables. With one
// argument $STACK reports the deepest level or the kind of a level, and with two it picks one
// field of that level's entry. Reads take the job's state as it stands, while setting $ECODE goes
// through the job's method and $ZERROR is simply stored.
std::string fnStack(JobContext& job, std::vector<std::string>& args)
{
    long long level = toInteger(args[0]);
    if (args.size() == 1) {
        if (level == -1)
            return std::to_string(job.deepestLevel());
        return job.stackEntry(static_cast<int>(std::max(-1LL, level))).kind;
    }
    std::string what = args[1];
    // The keyword is compared in upper case on a copy, so the error below can show it as written.
    for (char& c : what)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Checked before the level, so an unknown keyword raises an error even for a level that does
    // not exist.
    if (what != "PLACE" && what != "MCODE" && what != "ECODE")
        throw MError("FUNCTION", job.place(), "$STACK(," + args[1] + ")");
    // This range check also makes the narrowing to int below harmless.
    if (level < 0 || level > job.deepestLevel())
        return {};
    StackEntry entry = job.stackEntry(static_cast<int>(level));
    if (what == "PLACE")
        return entry.place;
    if (what == "MCODE")
        return entry.mcode;
    return entry.ecode;
}

std::string getEcode(JobContext& job)
{
    return job.ecode;
}

void setEcode(JobContext& job, const std::string& value)
{
    job.setEcode(value);
}

std::string getEstack(JobContext& job)
{
    // Depth relative to the base saved in the job: level 5 with base 3 gives 2.
    return std::to_string(job.stackLevel() - job.estackBase);
}

std::string getZerror(JobContext& job)
{
    return job.zerror;
}

void setZerror(JobContext& job, const std::string& value)
{
    job.zerror = value;
}

} // namespace

const std::vector<FunctionDef>& stackFunctions()
{
    static const std::vector<FunctionDef> table = {
        {"STACK", "ST", 1, 2, FnEvaluateArgs, fnStack, nullptr},
    };
    return table;
}

const std::vector<SpecialDef>& errorSpecialVariables()
{
    // $ESTACK has no setter because its value is computed.
    static const std::vector<SpecialDef> table = {
        {"ECODE", "EC", getEcode, setEcode},
        {"ESTACK", "ES", getEstack, nullptr},
        {"ZERROR", "ZE", getZerror, setZerror},
    };
    return table;
}

} // namespace oskra::server
