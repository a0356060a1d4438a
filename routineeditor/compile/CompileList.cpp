// See CompileList.h.
#include "routineeditor/compile/CompileList.h"

#include <algorithm>

namespace oskra::routineeditor {

// Appends text to a list of lines, carrying two flags from write to write: whether the last line
// is still open, and whether a final CR may yet be followed by its LF. Trimming waits until the
// whole text is split, and the reported index is then shifted to match.
CompileList::Change CompileList::write(const std::string& text)
{
    Change change;
    std::size_t start = 0;
    // An empty write leaves a pending CR pending.
    if (!text.empty()) {
        if (m_pendingCr && text.front() == '\n')
            start = 1;
        m_pendingCr = false;
    }
    // An open last line may be extended, so it counts as changed: with 3 lines the index is 2, or
    // 3 when the last was ended.
    change.firstChanged =
        m_lastEnded ? static_cast<int>(m_lines.size()) : static_cast<int>(m_lines.size()) - 1;
    for (std::size_t i = start; i < text.size();) {
        const std::size_t end = text.find_first_of("\r\n", i);
        const std::string piece = text.substr(i, end == std::string::npos ? end : end - i);
        if (m_lastEnded)
            m_lines.push_back(piece);
        else
            m_lines.back() += piece;
        if (end == std::string::npos) {
            m_lastEnded = false;
            break;
        }
        m_lastEnded = true;
        i = end + 1;
        if (text[end] == '\r') {
            if (i < text.size() && text[i] == '\n')
                ++i;
            else if (i == text.size())
                m_pendingCr = true;
        }
    }
    while (static_cast<int>(m_lines.size()) > MaxLines) {
        m_lines.erase(m_lines.begin(), m_lines.begin() + TrimLines);
        change.removedFront += TrimLines;
    }
    // One line added to 500 ended ones gives index 500, which becomes 400 once 100 are removed.
    change.firstChanged = std::max(0, change.firstChanged - change.removedFront);
    return change;
}

void CompileList::clear()
{
    m_lines.clear();
    m_lastEnded = true;
    m_pendingCr = false;
}

std::string CompileList::text() const
{
    std::string joined;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        joined += m_lines[i];
        if (i + 1 < m_lines.size() || m_lastEnded)
            joined += '\n';
    }
    return joined;
}

} // namespace oskra::routineeditor
