// A real oskrad for end-to-end tests: started in a temporary installation directory on a
// free loopback port (--port 0; the port is read from the server's "listening on" line),
// stopped with SIGTERM or killed with SIGKILL, restarted on the same directory. The
// binary's path comes from the OSKRAD_PATH compile definition. Header-only so that other
// test folders (the GUI harness) can reuse it; POSIX only, no GoogleTest inside.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef OSKRAD_PATH
#error "OSKRAD_PATH must name the oskrad binary"
#endif

namespace oskra::test {

class OskradProcess
{
public:
    // dir empty: a new temporary directory, removed by the destructor.
    explicit OskradProcess(std::filesystem::path dir = {})
    {
        if (dir.empty()) {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "oskrad-test-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("mkdtemp failed");
            m_dir = pattern;
            m_ownsDir = true;
        } else {
            m_dir = std::move(dir);
        }
    }
    ~OskradProcess()
    {
        stop();
        if (m_ownsDir) {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
        }
    }
    OskradProcess(const OskradProcess&) = delete;
    OskradProcess& operator=(const OskradProcess&) = delete;

    static std::string binary() { return OSKRAD_PATH; }
    const std::filesystem::path& dir() const { return m_dir; }
    std::uint16_t port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    bool running() const { return m_pid > 0; }

    // Starts the server and waits (up to timeoutMs) for it to listen. false on failure.
    bool start(int timeoutMs = 30000)
    {
        if (running())
            return true;
        int out[2];
        if (::pipe(out) != 0)
            return false;
        std::vector<std::string> args = {binary(), "--dir", m_dir.string(), "--port", "0",
                                         "--bind", "127.0.0.1"};
        pid_t pid = spawn(args, out, STDOUT_FILENO);
        if (pid < 0) {
            ::close(out[0]);
            return false;
        }
        m_pid = pid;
        std::string text;
        const auto deadline = std::chrono::steady_clock::now()
                              + std::chrono::milliseconds(timeoutMs);
        const std::string marker = "listening on ";
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[256];
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, static_cast<std::size_t>(n));
            std::size_t at = text.find(marker);
            std::size_t nl = at == std::string::npos ? at : text.find('\n', at);
            if (nl != std::string::npos) {
                std::string where = text.substr(at + marker.size(), nl - at - marker.size());
                m_port = static_cast<std::uint16_t>(std::stoi(where.substr(where.rfind(':') + 1)));
                ::close(out[0]);
                return true;
            }
        }
        ::close(out[0]);
        kill();
        return false;
    }

    // SIGTERM (or the signal given) and wait; the exit status (-1 when not running or not
    // exited normally).
    int stop(int timeoutMs = 30000, int signal = SIGTERM)
    {
        if (!running())
            return -1;
        ::kill(m_pid, signal);
        return reap(timeoutMs);
    }

    // SIGKILL and wait.
    void kill()
    {
        if (!running())
            return;
        ::kill(m_pid, SIGKILL);
        reap(30000);
    }

    // Runs oskrad once with extra arguments (after --dir) and the given standard input;
    // returns its exit status.
    int runOnce(const std::vector<std::string>& extra, const std::string& input) const
    {
        int in[2];
        if (::pipe(in) != 0)
            return -1;
        std::vector<std::string> args = {binary(), "--dir", m_dir.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_t pid = spawn(args, in, STDIN_FILENO);
        if (pid < 0) {
            ::close(in[1]);
            return -1;
        }
        if (::write(in[1], input.data(), input.size()) < 0) {
            // the child may have exited early; its status tells
        }
        ::close(in[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Starts args with one end of the pipe as its descriptor target (the read end for
    // standard input, the write end otherwise); closes that end here. -1 on failure.
    static pid_t spawn(std::vector<std::string> args, int ends[2], int target)
    {
        const int childEnd = target == STDIN_FILENO ? ends[0] : ends[1];
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(childEnd, target);
            ::close(ends[0]);
            ::close(ends[1]);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(childEnd);
        return pid;
    }

    int reap(int timeoutMs)
    {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now()
                              + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                m_pid = -1;
                return -1;
            }
            ::usleep(10000);
        }
        m_pid = -1;
        m_port = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path m_dir;
    bool m_ownsDir = false;
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
};

} // namespace oskra::test
