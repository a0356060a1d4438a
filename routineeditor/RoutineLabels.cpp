// Label arithmetic of routine texts; see RoutineLabels.h.
#include "routineeditor/RoutineLabels.h"

#include <algorithm>
#include <charconv>

namespace oskra::routineeditor {

namespace {

bool isLabelChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%';
}

// The "^" is left out here because LabelReferenceAt treats it differently on its two sides:
// accepted once to the right, any number of times to the left.
bool isReferenceChar(char c)
{
    return isLabelChar(c) || c == '+';
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A decimal integer with an optional sign; 0 when the text is not one.
int decimal(std::string_view text)
{
    // from_chars takes a leading "-" but not a "+", so the plus is removed first. Text left over
    // after the digits ("5x") and a number too large for int both give 0.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

} // namespace

std::string LabelOf(std::string_view text)
{
    const auto end = std::find_if_not(text.begin(), text.end(), isLabelChar);
    return std::string(text.begin(), end);
}

LabelPosition LineToLabel(const std::vector<std::string>& lines, int line)
{
    LabelPosition position;
    bool found = false;
    const int last = std::min<int>(line, static_cast<int>(lines.size()));
    for (int i = 0; i < last; ++i) {
        std::string label = LabelOf(lines[i]);
        if (!label.empty()) {
            position = {std::move(label), 0};
            found = true;
        } else {
            ++position.offset;
        }
    }
    if (!found)
        return {std::string(), line};
    return position;
}

int LabelToLine(const std::vector<std::string>& lines, std::string_view text)
{
    const std::size_t plus = text.find('+');
    // Without a "+" plus is npos and substr takes the whole text. LabelOf then cuts at the first
    // other character, so "LBL^ROU" looks for LBL.
    const std::string label = LabelOf(trimmed(text.substr(0, plus)));
    const int offset = plus == std::string_view::npos ? 0 : decimal(trimmed(text.substr(plus + 1)));
    if (label.empty())
        return offset < 1 ? -1 : offset - 1;
    // The first of several equal labels wins, and letter case counts. With LBL at index 4, "LBL+3"
    // gives 7.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (LabelOf(lines[i]) == label)
            return static_cast<int>(i) + offset;
    }
    return -1;
}

std::string LabelReferenceAt(std::string_view line, int index)
{
    if (index < 0 || index >= static_cast<int>(line.size()))
        return {};
    // A click on a blank or a symbol names nothing, even right after a label.
    if (!isReferenceChar(line[index]) && line[index] != '^')
        return {};
    // The right scan starts on the character itself, so a click on "^" uses up the one caret
    // allowed. In "A^B^C" a click on A gives "A^B", while a click on C gives the whole text, since
    // the left scan does not count carets.
    std::size_t right = static_cast<std::size_t>(index);
    bool caretTaken = false;
    while (right < line.size()) {
        const char c = line[right];
        if (isReferenceChar(c)) {
            ++right;
        } else if (c == '^' && !caretTaken) {
            caretTaken = true;
            ++right;
        } else {
            break;
        }
    }
    std::size_t left = static_cast<std::size_t>(index);
    while (left > 0 && (isReferenceChar(line[left - 1]) || line[left - 1] == '^'))
        --left;
    return std::string(line.substr(left, right - left));
}

std::vector<std::string> LabelsOf(const std::vector<std::string>& lines)
{
    std::vector<std::string> labels;
    for (const std::string& line : lines) {
        if (std::string label = LabelOf(line); !label.empty())
            labels.push_back(std::move(label));
    }
    return labels;
}

} // namespace oskra::routineeditor
