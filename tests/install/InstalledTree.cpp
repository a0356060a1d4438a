// See InstalledTree.h.
#include "tests/install/InstalledTree.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace oskra::installtest {

namespace {

// The pointers lead into the caller's strings, so words must outlive the list and stay unchanged.
// posix_spawn finds the end of the list by the null.
std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> list;
    for (std::string& word : words)
        list.push_back(word.data());
    list.push_back(nullptr);
    return list;
}

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

// When the pipe or the spawn fails, status stays -1. posix_spawn takes program as a path and does
// not search PATH for it.
RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment, const std::filesystem::path& cwd)
{
    RunResult result;
    int pipeEnds[2];
    // Close-on-exec keeps the original pipe ends out of the program; the dup2 copies on
    // descriptors 1 and 2 lose the flag and survive.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environment;
    std::vector<char*> argvList = pointers(argv);
    std::vector<char*> envpList = pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argvList.data(), envpList.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        result.output = "cannot start " + program;
        return result;
    }
    char buffer[4096];
    // Reading comes before waiting, since a child that fills the pipe would block and never exit.
    // End of file needs every write end closed, the parent's included.
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0)
            result.output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit code of 3 gives 3, while a child ended by a signal keeps -1.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

InstalledTree::InstalledTree(std::string prefix) : m_prefix(std::move(prefix))
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "oskra-install-XXXXXX").string();
    // mkdtemp replaces the X's in place; on failure m_destDir stays empty, which install() and the
    // destructor check for.
    if (::mkdtemp(pattern.data()))
        m_destDir = pattern;
}

InstalledTree::~InstalledTree()
{
    // With an error_code, remove_all reports file errors there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    if (!m_destDir.empty())
        std::filesystem::remove_all(m_destDir, ignored);
}

bool InstalledTree::install()
{
    if (m_destDir.empty()) {
        m_log = "no temporary folder";
        return false;
    }
    std::vector<std::string> environment{"DESTDIR=" + m_destDir.string(),
                                         "PATH=" + environmentValue("PATH"),
                                         "HOME=" + m_destDir.string()};
    const RunResult run =
        runProgram(OSKRA_CMAKE_COMMAND, {"--install", OSKRA_BUILD_DIR, "--prefix", m_prefix},
                   environment, m_destDir);
    m_log = run.output;
    return run.status == 0;
}

std::filesystem::path InstalledTree::onDisk(const std::string& relative) const
{
    // Appending an absolute path would discard m_destDir, so the prefix loses its root first:
    // /opt/x with bin/oskrad becomes opt/x/bin/oskrad below m_destDir.
    return m_destDir / std::filesystem::path(m_prefix).relative_path() / relative;
}

} // namespace oskra::installtest
