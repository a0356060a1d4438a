// $SELECT, $VIEW (dispatched to the registered services), the special variables ($H $J
// $T $ZNSPACE $IO $X $Y $ZEOF $ZCHILD ...) and the name lookups that search every family's
// table. Not the families themselves.
#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"

#include <cctype>
#include <chrono>

namespace oskra::server {

// Supplies $SELECT and $VIEW, the getters and setters of the special variables, and the two
// searches that turn a name into its definition. Special variables are small functions over the
// job's fields, paired in a table where a null setter means there is no assignment. findFunction
// and findSpecial walk the tables of the families in a fixed order and return pointers into them,
// so those tables must outlive their callers.
std::string horolog(); // FunctionsDate.cpp

namespace {

// Takes the unevaluated call so that conditions run left to right and only the value beside the
// first true one is evaluated. Later conditions and values have no side effects because they are
// not reached.
std::string fnSelect(JobContext& job, const Node& call)
{
    // Arguments come as condition and value pairs, so an odd count is malformed and is rejected
    // before anything is evaluated.
    if (call.kids.size() % 2)
        throw MError("SYNTAX", job.place());
    for (std::size_t i = 0; i + 1 < call.kids.size(); i += 2)
        if (job.truth(*call.kids[i]))
            return job.eval(*call.kids[i + 1]);
    throw MError("SELECT", job.place());
}

std::string fnView(JobContext& job, std::vector<std::string>& a)
{
    ViewService service = job.shared.view(a[0]);
    if (!service)
        throw MError("FUNCTION", job.place(), "$VIEW(\"" + a[0] + "\")");
    // The service receives only the arguments after its name; the table's minimum of one argument
    // guarantees that a[0] exists.
    std::vector<std::string> rest(a.begin() + 1, a.end());
    std::string result = service(*job.job, rest);
    // The service builds its result outside the engine's string functions, so the length is
    // checked here.
    JobContext::checkLength(result);
    return result;
}

const std::vector<FunctionDef>& miscTable()
{
    static const std::vector<FunctionDef> table = {
        {"SELECT", "S", 2, 510, 0, nullptr, fnSelect},
        {"VIEW", "V", 1, 32, FnEvaluateArgs, fnView, nullptr},
    };
    return table;
}

// ---------------------------------------------------------------- special variables

std::string getHorolog(JobContext&)
{
    return horolog();
}

std::string getZhorolog(JobContext&)
{
    using namespace std::chrono;
    // Initialised once, on the first read, and shared by all jobs: values count from that moment.
    // A steady clock keeps them from jumping when the system time is changed.
    static const auto start = steady_clock::now();
    double seconds = duration<double>(steady_clock::now() - start).count();
    // Cut to whole microseconds before dividing, so 1.2345678 seconds becomes 1234567 and then
    // 1.234567.
    return numberToString(static_cast<MNumber>(static_cast<long long>(seconds * 1e6)) / 1e6L);
}

std::string getJob(JobContext& job)
{
    return std::to_string(job.pid);
}

std::string getTest(JobContext& job)
{
    return job.test ? "1" : "0";
}

std::string getTlevel(JobContext& job)
{
    return std::to_string(job.transaction.level());
}

std::string getNamespace(JobContext& job)
{
    return job.nspace;
}

void setNamespace(JobContext& job, const std::string& v)
{
    // Goes through the job's own method, not a plain assignment to nspace as the getter might
    // suggest.
    job.setNamespace(v);
}

std::string getIo(JobContext& job)
{
    // An empty currentDevice stands for the principal device, so $IO and $PRINCIPAL then agree.
    return job.currentDevice.empty() ? job.deviceName : job.currentDevice;
}

std::string getPrincipal(JobContext& job)
{
    return job.deviceName;
}

std::string getX(JobContext& job)
{
    return std::to_string(job.x);
}

void setX(JobContext& job, const std::string& v)
{
    // Negative values are stored as 0, so "-3" sets column 0; setY does the same.
    job.x = static_cast<long>(std::max(0LL, toInteger(v)));
}

std::string getY(JobContext& job)
{
    return std::to_string(job.y);
}

void setY(JobContext& job, const std::string& v)
{
    job.y = static_cast<long>(std::max(0LL, toInteger(v)));
}

std::string getZeof(JobContext& job)
{
    return job.zeof ? "1" : "0";
}

std::string getZchild(JobContext& job)
{
    return std::to_string(job.childPid);
}

std::string getEtrap(JobContext& job)
{
    return job.etrap;
}

void setEtrap(JobContext& job, const std::string& v)
{
    job.etrap = v;
}

std::string getZtrap(JobContext& job)
{
    return job.ztrap;
}

void setZtrap(JobContext& job, const std::string& v)
{
    // Unlike $ETRAP, which is stored directly, this is handed to the job's method.
    job.setZtrap(v);
}

std::string getStack(JobContext& job)
{
    return std::to_string(job.stackLevel());
}

std::string getZversion(JobContext&)
{
    return "Oskra M engine 0.1";
}

std::string getQuit(JobContext& job)
{
    // Gives 1 when a QUIT at this point has to return a value.
    return job.quitNeedsValue() ? "1" : "0";
}

} // namespace

const std::vector<FunctionDef>& miscFunctions()
{
    return miscTable();
}

const std::vector<SpecialDef>& specialVariables()
{
    // Each row holds name, abbreviation, getter and setter. Names here may repeat a function's
    // abbreviation, such as T for $TEST and $TEXT, since the two kinds are searched separately.
    static const std::vector<SpecialDef> table = {
        {"ETRAP", "ET", getEtrap, setEtrap},
        {"HOROLOG", "H", getHorolog, nullptr},
        {"IO", "I", getIo, nullptr},
        {"JOB", "J", getJob, nullptr},
        {"PRINCIPAL", "P", getPrincipal, nullptr},
        {"QUIT", "Q", getQuit, nullptr},
        {"STACK", "ST", getStack, nullptr},
        {"TEST", "T", getTest, nullptr},
        {"TLEVEL", "TL", getTlevel, nullptr},
        {"X", "X", getX, setX},
        {"Y", "Y", getY, setY},
        {"ZCHILD", "ZCHILD", getZchild, nullptr},
        {"ZEOF", "ZEOF", getZeof, nullptr},
        {"ZHOROLOG", "ZH", getZhorolog, nullptr},
        {"ZNSPACE", "ZNSPACE", getNamespace, setNamespace},
        {"ZTRAP", "ZT", getZtrap, setZtrap},
        {"ZVERSION", "ZV", getZversion, nullptr},
    };
    return table;
}

const FunctionDef* findFunction(std::string_view name)
{
    // The first match wins, so a name or abbreviation added to a later family is hidden by an
    // equal one in an earlier family.
    for (auto family : {stringFunctions, listFunctions, globalFunctions, dateFunctions,
                        miscFunctions, textFunctions, stackFunctions})
        for (const FunctionDef& def : family())
            if (equalsUpper(name, def.abbreviation) || equalsUpper(name, def.name))
                return &def;
    return nullptr;
}

const SpecialDef* findSpecial(std::string_view name)
{
    // Same rule as for functions: the general table is searched before the error table, and an
    // unknown name gives nullptr.
    for (auto family : {specialVariables, errorSpecialVariables})
        for (const SpecialDef& def : family())
            if (equalsUpper(name, def.abbreviation) || equalsUpper(name, def.name))
                return &def;
    return nullptr;
}

} // namespace oskra::server
