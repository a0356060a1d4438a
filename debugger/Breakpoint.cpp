/*
 * Decides whether a breakpoint stands at a given place and which single gutter glyph represents a
 * line's combined marks. Both are plain functions without shared state.
 */
#include "debugger/Breakpoint.h"

#include <algorithm>
#include <cctype>

namespace oskra::debugger {

namespace {

bool equalNoCase(const std::string& a, const std::string& b)
{
    // The characters are taken as unsigned because toupper() is undefined for negative values.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

} // namespace

bool SameBreakpointPlace(const TBreakpoint& b, const std::string& nameSpace,
                         const std::string& routine, int line)
{
    const bool bothPercent = b.Routine.starts_with('%') && routine.starts_with('%');
    return (bothPercent || equalNoCase(b.NameSpace, nameSpace)) && b.Routine == routine &&
           b.Line == line;
}

int GlyphForMarks(unsigned marks)
{
    // One glyph is drawn, so the order sets the priority: marks 3 give glyph 2, marks 6 give the
    // breakpoint glyph 3, and marks 4 alone give 0.
    const bool exec = marks & LineMark::ExecutionPoint;
    const bool breakpoint = marks & LineMark::Breakpoint;
    if (exec && breakpoint)
        return GutterGlyph::ExecutionOnBreakpoint;
    if (exec)
        return GutterGlyph::ExecutionPoint;
    if (breakpoint)
        return GutterGlyph::Breakpoint;
    if (marks & LineMark::InSession)
        return GutterGlyph::SessionLine;
    return -1;
}

} // namespace oskra::debugger
