// The text form of a generated program.
#include "fuzz/mprogram/MProgram.h"

namespace oskra::fuzz {

std::string Program::line() const
{
    std::string out;
    for (const std::string& command : commands)
        out += (out.empty() ? "" : " ") + command;
    return out;
}

std::string Program::text() const
{
    std::string out = line() + "\n";
    for (const std::string& l : routine)
        out += l + "\n";
    return out;
}

// The whole first line comes back as one command, so line() returns it as it was read; forms stays
// empty, since the text does not hold it.
Program Program::fromText(const std::string& text)
{
    Program program;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string l = text.substr(start, end - start);
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        // An empty first line is still stored, or the first routine line would be taken for the
        // command line; empty lines after it are dropped.
        if (first)
            program.commands.push_back(l);
        else if (!l.empty())
            program.routine.push_back(l);
        first = false;
        start = end + 1;
    }
    return program;
}

} // namespace oskra::fuzz
