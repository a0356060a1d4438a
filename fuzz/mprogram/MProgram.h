// One generated M program: the command line that runs as one request, and the routine
// ZZFZ it may call (labels for DO, GOTO, JOB and $$, dot blocks). The line is kept as its
// commands so a failing program can be made smaller one command at a time; forms names
// the generator's table entries it used, so a form that crashes can be switched off.
//
// The text form (a corpus file): the command line, then the routine's lines, one a line.
#pragma once

#include <string>
#include <vector>

namespace oskra::fuzz {

// The routine every program's calls go to, and the globals a program may touch.
inline constexpr const char* ProgramRoutine = "ZZFZ";

struct Program
{
    std::vector<std::string> commands; // joined by one space: the request's command line
    std::vector<std::string> routine;  // ZZFZ's lines as in a source file; empty: none
    std::vector<std::string> forms;    // the table entries used, for statistics and filters

    std::string line() const;
    std::string text() const;
    // A program read back from text(); its line comes back as one command.
    static Program fromText(const std::string& text);
};

} // namespace oskra::fuzz
