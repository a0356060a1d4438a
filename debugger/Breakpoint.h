// The records the debugger keeps across sessions: breakpoints of routine lines and watch
// expressions, the names of the system variables its view shows, and the line marks and
// gutter glyphs the editor windows draw. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace oskra::debugger {

struct TBreakpoint
{
    std::string NameSpace; // as the user's window had it
    std::string Routine;
    std::string LabelName; // nearest label at or above Line
    int Offset = 0;        // lines below LabelName
    int Line = 0;          // 1-based line of the routine's editor window
};

// The breakpoint matching rule: %-routines are the same in every namespace, others
// match their namespace without regard to case; routine and line match exactly.
bool SameBreakpointPlace(const TBreakpoint& b, const std::string& nameSpace,
                         const std::string& routine, int line);

enum class TWatchViewStyle : std::uint8_t
{
    AsIs = 0,
    AsString = 1,
    AsList = 2
};

struct TWatch
{
    std::string Expression;
    std::string Value;     // formatted by ViewStyle
    std::string ErrorText; // empty when Value is valid
    TWatchViewStyle ViewStyle = TWatchViewStyle::AsString;
};

inline constexpr std::array<std::string_view, 3> WatchViewStyleNames{"As Is", "As String",
                                                                     "As List"};

// Row i of the system variables view shows name i.
inline constexpr std::array<std::string_view, 15> SystemVariableNames{
    "$ECODE",     "$ESTACK", "$ETRAP", "$IO",     "$JOB", "$KEY", "$PRINCIPAL", "$QUIT",
    "$REFERENCE", "$STACK",  "$TEST",  "$TLEVEL", "$X",   "$Y",   "$ZERROR"};

// GetLineMarks bits.
namespace LineMark {
inline constexpr unsigned ExecutionPoint = 1;
inline constexpr unsigned Breakpoint = 2;
inline constexpr unsigned InSession = 4;
} // namespace LineMark

// Gutter glyph indexes, -1 for none.
namespace GutterGlyph {
inline constexpr int SessionLine = 0;
inline constexpr int ExecutionPoint = 1;
inline constexpr int ExecutionOnBreakpoint = 2;
inline constexpr int Breakpoint = 3;
} // namespace GutterGlyph
int GlyphForMarks(unsigned marks);

// "Process is not accessible." in a watch's value cell; without the full stop as the
// single row of the stack and variable views.
inline constexpr std::string_view NotAccessibleValue = "Process is not accessible.";
inline constexpr std::string_view NotAccessibleRow = "Process is not accessible";

} // namespace oskra::debugger
