// LineEditor.h.
#include "console/LineEditor.h"

#include <cstdio>
#include <cstdlib>
#include <editline/readline.h>
#include <iostream>
#include <unistd.h>

namespace oskra::console {

// Decides once, at construction, whether standard input is a terminal; readLine then uses the
// editing library with history, or plain reads, accordingly.
LineEditor::LineEditor() : m_terminal(::isatty(STDIN_FILENO) != 0)
{
    if (m_terminal)
        ::using_history();
}

LineEditor::~LineEditor()
{
    if (m_terminal)
        ::clear_history();
}

std::optional<std::string> LineEditor::readLine(const std::string& prompt)
{
    if (!m_terminal) {
        std::cout << prompt << std::flush;
        std::string line;
        // Byte by byte, so that a READ of the same input later gets what follows.
        char c = 0;
        ssize_t n = 0;
        while ((n = ::read(STDIN_FILENO, &c, 1)) == 1 && c != '\n')
            if (c != '\r')
                line.push_back(c);
        // A last line without a newline is still returned; nullopt comes on the next call.
        if (n != 1 && line.empty())
            return std::nullopt;
        return line;
    }
    char* raw = ::readline(prompt.c_str());
    if (!raw)
        return std::nullopt;
    std::string line(raw);
    // readline() allocates the line with malloc and leaves freeing it to the caller.
    std::free(raw);
    if (!line.empty())
        ::add_history(line.c_str());
    return line;
}

} // namespace oskra::console
