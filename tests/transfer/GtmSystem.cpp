// GtmSystem.h.
#include "GtmSystem.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace oskra::transfer::test {

namespace fs = std::filesystem;

namespace {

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

GtmSystem::GtmSystem()
{
    const fs::path root = "/usr/lib/x86_64-linux-gnu/fis-gtm";
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return;
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (fs::exists(entry.path() / "mumps"))
            m_dist = entry.path().string();
    if (m_dist.empty())
        return;
    char pattern[] = "/tmp/oskra-gtm-transfer-XXXXXX";
    if (!mkdtemp(pattern))
        return;
    m_dir = pattern;
    std::ofstream(m_dir + "/gde.txt")
        << "change -segment DEFAULT -file_name=" << m_dir << "/d.dat\nexit\n";
    run("GDE", "change -segment DEFAULT -file_name=" + m_dir + "/d.dat\nexit\n");
    run("mupip create");
    if (!fs::exists(m_dir + "/d.dat"))
        m_dir.clear();
}

GtmSystem::~GtmSystem()
{
    if (!m_dir.empty()) {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
}

std::string GtmSystem::run(const std::string& entry, const std::string& input)
{
    std::ofstream(m_dir + "/stdin.txt", std::ios::binary) << input;
    const std::string env = "gtm_dist=" + m_dist + " gtmgbldir=" + m_dir + "/d.gld gtmroutines='" +
                            m_dir + " " + m_dist + "/libgtmutil.so " + m_dist + "' ";
    const std::string program =
        entry.rfind("mupip ", 0) == 0 ? m_dist + "/" + entry : m_dist + "/mumps -run " + entry;
    return capture("cd " + m_dir + " && " + env + program + " < stdin.txt 2>&1");
}

std::string GtmSystem::xcmd(const std::string& code)
{
    std::ofstream(m_dir + "/xcmd.m") << "xcmd ;\n " << code << "\n q\n";
    fs::remove(m_dir + "/xcmd.o");
    return run("xcmd");
}

std::vector<std::pair<std::string, std::string>> GtmSystem::nodes(const std::string& G)
{
    // One node per line pair; $ZWRITE keeps control characters out of the lines.
    const std::string out = xcmd("n r s r=\"" + G +
                                 "\" w:$d(@r)#2 r,!,$zwrite(@r),! "
                                 "f  s r=$q(@r) q:r=\"\"  w r,!,$zwrite(@r),!");
    std::vector<std::pair<std::string, std::string>> result;
    std::istringstream in(out);
    std::string reference, value;
    while (std::getline(in, reference) && std::getline(in, value))
        result.emplace_back(reference, value);
    return result;
}

void GtmSystem::writeRoutine(const std::string& name, const std::vector<std::string>& lines)
{
    std::ofstream out(m_dir + "/" + name + ".m", std::ios::binary);
    for (const std::string& line : lines)
        out << line << "\n";
}

std::vector<std::string> GtmSystem::routineLines(const std::string& name)
{
    std::ifstream in(m_dir + "/" + name + ".m", std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace oskra::transfer::test
