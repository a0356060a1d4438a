// The reference system's utilities as the interchange tests drive them.
#include "GtmSystem.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace oskra::transfer::test {

namespace fs = std::filesystem;

// m_reference is declared before m_ready and therefore constructed first, which this initializer
// relies on.
GtmSystem::GtmSystem() : m_ready(m_reference.prepare())
{
    if (m_ready)
        run("mupip set -region DEFAULT -record_size=1048576");
}

std::string GtmSystem::run(const std::string& entry, const std::string& input)
{
    // rfind with position 0 tests for a prefix: "mupip load f.go" passes unchanged, while "xcmd"
    // becomes "mumps -run xcmd".
    return m_reference.run(entry.rfind("mupip ", 0) == 0 ? entry : "mumps -run " + entry, input);
}

std::string GtmSystem::xcmd(const std::string& code)
{
    // The space before the code matters: in M, text in the first column is a label.
    std::ofstream(dir() + "/xcmd.m") << "xcmd ;\n " << code << "\n q\n";
    // Removes the object file of the previous call, so the new source is compiled instead of old
    // code being run again.
    fs::remove(dir() + "/xcmd.o");
    return run("xcmd");
}

// The M line prints the global's root only if it holds a value itself: $d gives 1 or 11 then, and
// #2 makes that 1, while 10 (descendants only) gives 0. $q then steps through the nodes until it
// returns an empty string.
std::vector<std::pair<std::string, std::string>> GtmSystem::nodes(const std::string& G)
{
    // One node per line pair; $ZWRITE keeps control characters out of the lines.
    const std::string out = xcmd("n r s r=\"" + G +
                                 "\" w:$d(@r)#2 r,!,$zwrite(@r),! "
                                 "f  s r=$q(@r) q:r=\"\"  w r,!,$zwrite(@r),!");
    std::vector<std::pair<std::string, std::string>> result;
    std::istringstream in(out);
    std::string reference, value;
    // Lines are taken in pairs; a last line without a partner is dropped.
    while (std::getline(in, reference) && std::getline(in, value))
        result.emplace_back(reference, value);
    return result;
}

void GtmSystem::writeRoutine(const std::string& name, const std::vector<std::string>& lines)
{
    std::ofstream out(m_reference.routineFile(name), std::ios::binary);
    for (const std::string& line : lines)
        out << line << "\n";
}

std::vector<std::string> GtmSystem::routineLines(const std::string& name)
{
    // A routine with no file yields an empty list, the same as an empty routine.
    std::ifstream in(m_reference.routineFile(name), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace oskra::transfer::test
