// The compile list's content without widgets: the text the compile-list writer has taken
// so far, split into lines at CR LF, LF or CR (a line end may arrive in one write and its
// LF in the next). It keeps at most MaxLines lines: a write that goes beyond drops the
// oldest TrimLines at once (again while still beyond), so a long session does not shift
// the list one line per write. Each write reports what changed, so that a list widget can
// follow without being rebuilt.
#pragma once

#include <string>
#include <vector>

namespace oskra::routineeditor {

class CompileList
{
public:
    static constexpr int MaxLines = 500;
    static constexpr int TrimLines = 100;

    // What one write changed: lines removed at the top, then every line from
    // firstChanged (counted after the removal) to the end is new or rewritten.
    struct Change
    {
        int removedFront = 0;
        int firstChanged = 0;
    };

    Change write(const std::string& text);
    void clear();

    const std::vector<std::string>& lines() const { return m_lines; }
    // The lines joined with LF, with a final LF when the last line was ended.
    std::string text() const;

private:
    std::vector<std::string> m_lines;
    // The last line got its line end (the next text starts a new line).
    bool m_lastEnded = true;
    // The last write ended with CR: an LF at the start of the next belongs to it.
    bool m_pendingCr = false;
};

} // namespace oskra::routineeditor
