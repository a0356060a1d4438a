// Compiling a selection of the routine list and the compile dialog's report, without
// widgets. The captions are sorted by type: include routines are skipped, macro routines
// go through the preprocessor and then their INT routine is compiled, and INT routines
// are compiled unless the same name was among the macro routines (that compile made
// them). What the server writes during a compilation goes into the report unchanged
// (line ends as LF); a compilation with no output reports success, or, when the server's
// result says it failed, that the routine was not compiled.
#pragma once

#include "routineeditor/RoutineAccess.h"

#include <functional>
#include <string>
#include <vector>

namespace oskra::controlcenter {

class CompileReport
{
public:
    // A line of its own.
    void addLine(const std::string& line);
    // Text as it came, continuing the last line.
    void append(const std::string& text);
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// afterEach runs after each routine, so that a window can repaint.
void CompileCaptions(routineeditor::RoutineAccess& access, const std::vector<std::string>& captions,
                     CompileReport& report, const std::function<void()>& afterEach = {});

} // namespace oskra::controlcenter
