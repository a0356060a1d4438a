// Labels of a routine text, as the editor window and the main window's label box use them:
// the label a line starts with, the label+offset position of a line and back, the label
// reference under a character (what a right click offers to go to), and the labels of a
// text for the label box. Lines are byte strings; line numbers given to LineToLabel are
// 1-based, the index LabelToLine returns is 0-based. No Qt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace oskra::routineeditor {

// The leading run of ASCII letters, digits and "%"; empty when the line starts otherwise.
std::string LabelOf(std::string_view text);

struct LabelPosition
{
    std::string label; // empty when no label stands on or before the line
    int offset = 0;
};
// The last label at or before the 1-based line and the distance to it (the line number
// itself when there is none); a line past the end counts to the end of the text.
LabelPosition LineToLabel(const std::vector<std::string>& lines, int line);

// The 0-based index of "label+offset" (blanks around either part allowed), or -1: an
// empty label counts from the top ("+N" is index N-1); an unknown label gives -1. The
// result may lie beyond the last line.
int LabelToLine(const std::vector<std::string>& lines, std::string_view text);

// The label reference around the character at 0-based index in line (LBL+3^ROU, +12,
// ^ROU): letters, digits, "%" and "+" to the right, across one "^" once; the same and
// "^" to the left. Empty for a blank, a symbol or an index past the end.
std::string LabelReferenceAt(std::string_view line, int index);

// The label of every line that starts with one, in text order (duplicates kept).
std::vector<std::string> LabelsOf(const std::vector<std::string>& lines);

} // namespace oskra::routineeditor
