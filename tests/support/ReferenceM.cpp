// The reference M system's working directory and the one way its programs are started.
#include "tests/support/ReferenceM.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace oskra::testing {

namespace fs = std::filesystem;

namespace {

// What a shell command line printed; stderr is joined to stdout by the command line itself.
std::string capture(const std::string& command)
{
    std::string out;
    // popen hands the line to the shell, which is what makes the variable assignments, quotes and
    // redirections in run() work. A failed popen looks the same as a command that printed nothing.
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

ReferenceM::ReferenceM()
{
    const fs::path root = "/usr/lib/x86_64-linux-gnu/fis-gtm";
    // With an error_code, an unreadable directory leaves m_dist empty, and available() is then
    // false, instead of throwing.
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return;
    // If several entries hold mumps, the last one visited is used; the iteration order is
    // unspecified.
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (fs::exists(entry.path() / "mumps"))
            m_dist = entry.path().string();
}

ReferenceM::~ReferenceM()
{
    if (!m_dir.empty()) {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
}

bool ReferenceM::prepare()
{
    if (m_prepared)
        return true;
    if (!available()) {
        m_error = "fis-gtm is not installed";
        return false;
    }
    char pattern[] = "/tmp/oskra-gtm-XXXXXX";
    if (!mkdtemp(pattern)) {
        m_error = "cannot create a temporary directory";
        return false;
    }
    // Set before the remaining steps, so the destructor removes the directory even when one of
    // them fails.
    m_dir = pattern;
    // GDE has to run first: it writes the global directory that tells mupip create which database
    // file to make.
    run("mumps -run GDE", "change -segment DEFAULT -file_name=" + m_dir + "/d.dat\nexit\n");
    run("mupip create");
    // run() returns only printed text, so the file's existence is the test of success.
    if (!fs::exists(m_dir + "/d.dat")) {
        m_error = "mupip create made no database";
        return false;
    }
    m_prepared = true;
    return true;
}

std::string ReferenceM::run(const std::string& program, const std::string& input)
{
    // The temporary stream is closed at the end of this statement, so the input is on disk before
    // the command reads it.
    std::ofstream(m_dir + "/stdin.txt", std::ios::binary) << input;
    // gtmroutines is quoted because it is a list separated by spaces. The working directory comes
    // first, so routines written there are found before the distribution's.
    const std::string env = "gtm_dist=" + m_dist + " gtmgbldir=" + m_dir + "/d.gld gtmroutines='" +
                            m_dir + " " + m_dist + "/libgtmutil.so " + m_dist + "' ";
    return capture("cd " + m_dir + " && " + env + m_dist + "/" + program + " < stdin.txt 2>&1");
}

std::string ReferenceM::routineFile(const std::string& name) const
{
    // A leading percent sign becomes an underscore: "%RO" gives "_RO.m".
    std::string file = name;
    if (!file.empty() && file[0] == '%')
        file[0] = '_';
    return m_dir + "/" + file + ".m";
}

} // namespace oskra::testing
