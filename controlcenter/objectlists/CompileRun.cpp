// CompileRun.h.
#include "controlcenter/objectlists/CompileRun.h"

#include "controlcenter/objectlists/ObjectRows.h"
#include "routineeditor/compile/RoutineCompiler.h"

#include <algorithm>

namespace oskra::controlcenter {

void CompileReport::addLine(const std::string& line)
{
    // Ends a line that append left open: after append("abc"), addLine("Next") leaves "abc", LF,
    // "Next", LF.
    if (!m_text.empty() && m_text.back() != '\n')
        m_text += '\n';
    m_text += line + '\n';
}

void CompileReport::append(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF and a lone CR both become one LF: "a\r\nb\rc" is stored as "a\nb\nc".
        if (text[i] == '\r') {
            m_text += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            m_text += text[i];
        }
    }
}

void CompileCaptions(routineeditor::RoutineAccess& access, const std::vector<std::string>& captions,
                     CompileReport& report, const std::function<void()>& afterEach)
{
    std::vector<std::string> intNames, macNames, incNames;
    for (const std::string& caption : captions) {
        const RoutineCaption routine = SplitRoutineCaption(caption);
        // Any type other than MAC and INC is treated as INT.
        auto& names = routine.type == "MAC"   ? macNames
                      : routine.type == "INC" ? incNames
                                              : intNames;
        names.push_back(routine.name);
    }
    for (const std::string& name : incNames)
        report.addLine("Compilation of " + name + ".INC skipped.");

    // Shared by all compilations and cleared before each one. Collecting the whole output before
    // append also keeps a CR LF that arrives in two chunks from becoming two line ends.
    std::string output;
    routineeditor::RoutineCompiler compiler(access,
                                            [&output](const std::string& text) { output += text; });
    auto compileOne = [&](const std::string& name, const std::string& type) {
        report.addLine("Compile routine " + name + "." + type);
        output.clear();
        const bool compiled = compiler.compile(name, type);
        // Output takes precedence over the result: when the server wrote something, that text is
        // the report whether or not the compilation succeeded.
        if (!output.empty())
            report.append(output);
        else if (compiled)
            report.addLine("Routine " + name + "." + type + " compiled successfully.");
        else
            report.addLine("Routine " + name + "." + type + " was not compiled.");
        if (afterEach)
            afterEach();
    };
    for (const std::string& name : macNames)
        compileOne(name, "MAC");
    // Macro routines must come first, as their INT routines are made there. A.INT, A.MAC and B.INT
    // compile A.MAC and then B.INT.
    for (const std::string& name : intNames)
        if (std::find(macNames.begin(), macNames.end(), name) == macNames.end())
            compileOne(name, "INT");
}

} // namespace oskra::controlcenter
