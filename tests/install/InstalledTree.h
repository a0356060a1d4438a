// The test side of an installation: `cmake --install` of this build into a temporary
// DESTDIR under a prefix of its own, and running a program there with an environment
// given in full, so that nothing of the caller's (the build tree on PATH or
// LD_LIBRARY_PATH) can help the program start. POSIX only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace oskra::installtest {

struct RunResult
{
    int status = -1;    // the exit status; -1 when the program did not run or end normally
    std::string output; // standard output and standard error together
};

// Runs program with the arguments and exactly the environment given ("NAME=value"), in
// the folder cwd, and waits for it.
RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment, const std::filesystem::path& cwd);

class InstalledTree
{
public:
    // prefix: the CMAKE_INSTALL_PREFIX of the install, an absolute path; the files land
    // under a new temporary DESTDIR, removed by the destructor.
    explicit InstalledTree(std::string prefix);
    ~InstalledTree();
    InstalledTree(const InstalledTree&) = delete;
    InstalledTree& operator=(const InstalledTree&) = delete;

    // Runs the install; false with the installer's output in log() when it failed.
    bool install();
    const std::string& log() const { return m_log; }

    const std::filesystem::path& destDir() const { return m_destDir; }
    const std::string& prefix() const { return m_prefix; }
    // Where a path of the prefix ("bin/oskrad") is on disk now.
    std::filesystem::path onDisk(const std::string& relative) const;

private:
    std::filesystem::path m_destDir;
    std::string m_prefix;
    std::string m_log;
};

} // namespace oskra::installtest
