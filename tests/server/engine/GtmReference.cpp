// GtmReference: writes one routine per run into the reference's working directory and
// splits its output at a marker line written between the cases.
#include "GtmReference.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace oskra::server::test {

namespace fs = std::filesystem;

namespace {

// Turns a list of M command lines into one generated routine, runs it on the reference and cuts
// the output back into one string per line. Entry i becomes label c<i>, and the driver line that
// calls it writes the marker afterwards. The cut relies on that marker, so no entry may write the
// same line itself.
const char* marker = "~~~case~~~";

} // namespace

bool GtmReference::addRoutine(const std::string& name, const std::vector<std::string>& lines)
{
    if (!m_reference.prepare())
        return false;
    const fs::path file = m_reference.routineFile(name);
    std::ofstream out(file);
    for (const std::string& line : lines)
        out << line << "\n";
    // Drops the object compiled from earlier text under this name, so that the new source has to
    // be compiled.
    fs::remove(fs::path(file).replace_extension(".o"));
    return static_cast<bool>(out);
}

std::vector<std::string> GtmReference::run(const std::vector<std::string>& lines)
{
    if (!m_reference.prepare())
        return {};
    const std::string& dir = m_reference.dir();
    std::ostringstream routine;
    routine << "difftest ;\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        routine << " k  k ^dt,^du d c" << i << " w !,\"" << marker << "\",!\n";
    routine << " q\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        routine << "c" << i << " " << lines[i] << "\n q\n";
    std::ofstream(dir + "/difftest.m") << routine.str();
    fs::remove(dir + "/difftest.o");
    m_error.clear();
    const std::string out = m_reference.run("mumps -run difftest");
    std::vector<std::string> results;
    std::string token = std::string("\n") + marker + "\n";
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t end = out.find(token, at);
        // With no marker after it, case i did not return to the driver, and what it wrote so far
        // goes into the error text.
        if (end == std::string::npos) {
            m_error = "reference stopped at case " + std::to_string(i) + ": " + out.substr(at);
            return {};
        }
        results.push_back(out.substr(at, end - at));
        at = end + token.size();
    }
    return results;
}

} // namespace oskra::server::test
