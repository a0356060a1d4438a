// The interactive prompt's line input: line editing and history from the system's
// line-editing library when the input is a terminal, plain lines otherwise (a script
// piped in). nullopt at the end of input.
#pragma once

#include <optional>
#include <string>

namespace oskra::console {

class LineEditor
{
public:
    LineEditor();
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    std::optional<std::string> readLine(const std::string& prompt);

private:
    bool m_terminal;
};

} // namespace oskra::console
