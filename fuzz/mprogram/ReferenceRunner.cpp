// ReferenceRunner: the routine file is rewritten and its object removed for every
// program, so mumps compiles the program's own text.
#include "fuzz/mprogram/ReferenceRunner.h"

#include "fuzz/mprogram/LiveServer.h"
#include "tests/support/ReferenceM.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace oskra::fuzz {

ReferenceRunner::ReferenceRunner() : m_reference(std::make_unique<oskra::testing::ReferenceM>()) {}

ReferenceRunner::~ReferenceRunner() = default;

bool ReferenceRunner::prepare()
{
    return m_reference->prepare();
}

const std::string& ReferenceRunner::error() const
{
    return m_reference->error();
}

namespace {

// Kills the mumps processes this process started (through the shell of popen) when the
// program has not ended in time: a program whose trap fails again and again can run on
// for ever there.
class ReferenceWatch
{
public:
    explicit ReferenceWatch(int ms)
        : m_thread([this, ms] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_over; }))
                  killMumps();
          })
    {
    }
    ~ReferenceWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    // Every process named mumps whose parent is a child of this process.
    static void killMumps()
    {
        const pid_t self = ::getpid();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            if (commOf(name) == "mumps" && parentOf(parentOf(name)) == std::to_string(self))
                ::kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
        }
    }
    static std::string commOf(const std::string& pid)
    {
        std::string comm;
        std::ifstream("/proc/" + pid + "/comm") >> comm;
        return comm;
    }
    static std::string parentOf(const std::string& pid)
    {
        std::ifstream status("/proc/" + pid + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("PPid:", 0) == 0)
                return std::to_string(std::stol(line.substr(5)));
        return {};
    }

    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_thread;
};

} // namespace

std::string ReferenceRunner::run(const Program& program)
{
    const std::string file = m_reference->routineFile(ProgramRoutine);
    {
        std::ofstream out(file, std::ios::binary);
        for (const std::string& line : routineWithEntry(program))
            out << line << "\n";
    }
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(file).replace_extension(".o"), ec);
    std::string text;
    {
        ReferenceWatch watch(10000);
        text = m_reference->run("mumps -run M^ZZFZ");
    }
    // After an error mumps -run drops into direct mode, which ends at the end of input.
    const std::size_t prompt = text.rfind("\nGTM>");
    if (prompt != std::string::npos)
        text.erase(prompt);
    return text;
}

} // namespace oskra::fuzz
