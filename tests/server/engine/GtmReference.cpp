// GtmReference: finds mumps under /usr/lib/x86_64-linux-gnu/fis-gtm, creates a global
// directory and database with GDE and MUPIP once, then writes one routine per run and
// splits its output at a marker line written between the cases.
#include "GtmReference.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace oskra::server::test {

namespace fs = std::filesystem;

namespace {

const char* marker = "~~~case~~~";

std::string capture(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

} // namespace

GtmReference::GtmReference()
{
    fs::path root = "/usr/lib/x86_64-linux-gnu/fis-gtm";
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return;
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (fs::exists(entry.path() / "mumps"))
            m_dist = entry.path().string();
}

GtmReference::~GtmReference()
{
    if (!m_dir.empty()) {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
}

bool GtmReference::prepare()
{
    if (m_prepared)
        return true;
    char pattern[] = "/tmp/oskra-gtm-XXXXXX";
    if (!mkdtemp(pattern)) {
        m_error = "cannot create a temporary directory";
        return false;
    }
    m_dir = pattern;
    std::ofstream(m_dir + "/gde.txt")
        << "change -segment DEFAULT -file_name=" << m_dir << "/d.dat\nexit\n";
    std::string env = "gtm_dist=" + m_dist + " gtmgbldir=" + m_dir + "/d.gld gtmroutines='" +
                      m_dir + " " + m_dist + "/libgtmutil.so " + m_dist + "' ";
    capture("cd " + m_dir + " && " + env + m_dist + "/mumps -run GDE < gde.txt 2>&1");
    capture("cd " + m_dir + " && " + env + m_dist + "/mupip create 2>&1");
    if (!fs::exists(m_dir + "/d.dat")) {
        m_error = "mupip create made no database";
        return false;
    }
    m_prepared = true;
    return true;
}

bool GtmReference::addRoutine(const std::string& name, const std::vector<std::string>& lines)
{
    if (!available() || !prepare())
        return false;
    // the reference keeps %ROUTINE in the file _ROUTINE.m
    std::string file = name;
    if (!file.empty() && file[0] == '%')
        file[0] = '_';
    std::ofstream out(m_dir + "/" + file + ".m");
    for (const std::string& line : lines)
        out << line << "\n";
    fs::remove(m_dir + "/" + file + ".o");
    return static_cast<bool>(out);
}

std::vector<std::string> GtmReference::run(const std::vector<std::string>& lines)
{
    if (!available() || !prepare())
        return {};
    std::ostringstream routine;
    routine << "difftest ;\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        routine << " k  k ^dt,^du d c" << i << " w !,\"" << marker << "\",!\n";
    routine << " q\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        routine << "c" << i << " " << lines[i] << "\n q\n";
    std::ofstream(m_dir + "/difftest.m") << routine.str();
    fs::remove(m_dir + "/difftest.o");
    std::string env = "gtm_dist=" + m_dist + " gtmgbldir=" + m_dir + "/d.gld gtmroutines='" +
                      m_dir + " " + m_dist + "/libgtmutil.so " + m_dist + "' ";
    std::string out =
        capture("cd " + m_dir + " && " + env + m_dist + "/mumps -run difftest 2>&1 </dev/null");
    std::vector<std::string> results;
    std::string token = std::string("\n") + marker + "\n";
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t end = out.find(token, at);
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
