// See RoutineCompiler.h.
#include "routineeditor/compile/RoutineCompiler.h"

#include "routineeditor/RoutineQueries.h"
#include "routineeditor/RoutineStorage.h"

namespace oskra::routineeditor {

// Runs a compilation as server requests in a fixed order, calling afterRequest between them, and
// takes the verdict from the session's result, read last.
bool RoutineCompiler::IsCompiled(const std::string& type)
{
    return !SameRoutineType(type, "INC");
}

bool RoutineCompiler::compile(const std::string& name, const std::string& type)
{
    if (!IsCompiled(type))
        return false;
    // Checked before the first request, so that a refused name leaves cresult alone.
    if (std::string problem = RoutineNameProblem(name); !problem.empty())
        throw ERoutineRefused(problem);
    RoutineQueries queries(m_access);
    // Without preprocessing the result is reset explicitly, so that the final read does not see an
    // earlier compilation's value.
    if (SameRoutineType(type, "MAC"))
        queries.preprocessMacro(name, m_onOutput);
    else
        queries.clearCompileResult();
    requestDone();
    queries.compileIntermediate(name, m_onOutput);
    requestDone();
    return queries.readCompileResult() == "0";
}

void RoutineCompiler::requestDone()
{
    // Calling an empty std::function would throw, so the callback stays optional.
    if (afterRequest)
        afterRequest();
}

} // namespace oskra::routineeditor
