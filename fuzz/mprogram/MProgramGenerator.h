// A generator of random but well-formed M programs, deterministic for a seed: a command
// line of SET, KILL, NEW, MERGE, IF/ELSE, FOR, DO, GOTO, QUIT, XECUTE, WRITE, READ, OPEN,
// USE, CLOSE, LOCK, JOB, TSTART/TCOMMIT/TROLLBACK, HANG and trap settings, with
// postconditionals and indirection in each of its forms, plus a routine ZZFZ of labels
// (with dot blocks) the line calls. Every line is built from tables of forms (one entry a
// command, an expression, a function, a glvn), never from a chain of special cases.
//
// Everything a program does is bounded: loops of a few turns, calls only to later labels
// (no recursion), HANG 0, READ, LOCK and OPEN only with a timeout of 0, JOB only of a label
// that quits; globals only ^ZZFUZZ and ^ZZFUZZB. Not a checker: what the server makes of
// the program is the runner's business.
#pragma once

#include "fuzz/mprogram/MProgram.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace oskra::fuzz {

enum class Dialect
{
    Full,  // everything the server knows
    Common // only what this server and the reference M system both do the same way
};

struct GeneratorOptions
{
    Dialect dialect = Dialect::Full;
    // Form names (MProgramGenerator::formNames()) never to use; an indirect argument
    // form is "<COMMAND>@", e.g. "READ@".
    std::set<std::string> disabled;
    // A file the programs may OPEN and READ (a read-only file device); "" leaves the
    // file device forms out.
    std::string deviceFile;
    int maxCommands = 8; // commands of the line after its set-up
};

class MProgramGenerator
{
public:
    explicit MProgramGenerator(GeneratorOptions options = {});

    Program generate(std::uint64_t seed) const;

    // The names of every form of the tables, for the options' filter.
    static std::vector<std::string> formNames();

private:
    GeneratorOptions m_options;
};

} // namespace oskra::fuzz
