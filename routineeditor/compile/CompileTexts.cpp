// See CompileTexts.h.
#include "routineeditor/compile/CompileTexts.h"

namespace oskra::routineeditor {

namespace {

// Builds the texts by plain concatenation, each closed by its own LF so that the next write starts
// a new line. Both summaries share this success text.
const char* const Succeeded = "Compilation finished successfully.\n";

} // namespace

std::string CompileRoutineLine(const std::string& datePrefix, const std::string& name,
                               const std::string& type)
{
    return datePrefix + "Compile routine " + name + "." + type + "\n";
}

std::string CompileRoutineSummary(const std::string& datePrefix, const std::string& name,
                                  const std::string& type, bool succeeded)
{
    if (succeeded)
        return datePrefix + Succeeded;
    return datePrefix + "Errors while compile routine " + name + "." + type + "\n";
}

// Here dateTime needs no trailing blank, because the literal starts with one.
std::string CompileAllHeader(const std::string& dateTime, int count)
{
    return dateTime + " Compile " + std::to_string(count) + " routines\n";
}

std::string CompileAllSummary(const std::string& datePrefix, bool succeeded)
{
    // The parentheses are needed: + binds tighter than ?: and would take succeeded as its operand.
    return datePrefix + (succeeded ? Succeeded : "Errors while compile routines.\n");
}

} // namespace oskra::routineeditor
