// Which routine line an output-list line names, for Go to Line. The lines are split the
// way M's $PIECE splits (piece k at a one-character delimiter), so that a message text
// holding blanks or colons does not move the fields in front of it. Three shapes:
//   compile list  " ERROR: N^NAME message"            -> NAME.INT, line N + 1
//                 (N is the line's offset from the routine's first line)
//                 " MACRO ERROR: in NAME.TYPE line N, message" -> NAME.TYPE, line N
//   search list   "File NAME.TYPE, line N: text"      -> NAME.TYPE, line N
// Any other line, or one whose name is not a routine name, names nothing.
#pragma once

#include <optional>
#include <string>

namespace oskra::routineeditor {

struct ListLineTarget
{
    std::string routine;
    std::string type;
    // 1-based; 0 when the line gave no number (the editor clamps it to the first line).
    int line = 0;

    bool operator==(const ListLineTarget&) const = default;
};

std::optional<ListLineTarget> CompileLineTarget(const std::string& line);
// The line is taken with its surrounding blanks trimmed.
std::optional<ListLineTarget> SearchLineTarget(const std::string& line);

} // namespace oskra::routineeditor
