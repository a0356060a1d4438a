// One compilation of a routine on the server, without windows: a MAC routine goes through
// the macro preprocessor first, then the INT routine of the same name is compiled, and the
// session's cresult tells whether both went well. INC routines are never compiled. What
// the server writes meanwhile goes to onOutput as it arrives; afterRequest runs after the
// preprocessing or result reset and after the compilation (Compile All lets the window
// repaint there). Request failures raise the query layer's exceptions.
#pragma once

#include "routineeditor/RoutineAccess.h"

#include <functional>
#include <string>

namespace oskra::routineeditor {

class RoutineCompiler
{
public:
    RoutineCompiler(RoutineAccess& access, TextSink onOutput)
        : m_access(access), m_onOutput(std::move(onOutput))
    {
    }

    std::function<void()> afterRequest;

    static bool IsCompiled(const std::string& type);
    // True when the server reported success; false also for a type that is not compiled.
    bool compile(const std::string& name, const std::string& type);

private:
    void requestDone();

    RoutineAccess& m_access;
    TextSink m_onOutput;
};

} // namespace oskra::routineeditor
