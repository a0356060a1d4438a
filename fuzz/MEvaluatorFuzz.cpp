// The M evaluator: the input's lines run one after the other as a session's command lines,
// in one job of a fresh engine over the in-memory store. Errors are MErrors as a session
// reports them. A budget keeps endless loops and long HANGs finite: a watchdog asks the job
// to halt (as the server does when a session ends) once the input has run for a while;
// memory is bounded by the fuzzer's own limit (-rss_limit_mb in scripts/fuzz).
#include "server/engine/Engine.h"
#include "server/engine/MemoryGlobalStore.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace {

constexpr std::chrono::milliseconds Budget{200};
constexpr std::size_t MaxLines = 8;

// Halts job when the budget has passed before the watchdog is destroyed.
class Watchdog
{
public:
    explicit Watchdog(oskra::server::Job& job)
        : m_thread([this, &job] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, Budget, [this] { return m_finished; }))
                  job.requestHalt();
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace oskra::server;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MemoryGlobalStore store;
    Engine engine(store);
    std::unique_ptr<Job> job = engine.createJob(JobOptions{});
    Watchdog watchdog(*job);
    std::size_t start = 0;
    for (std::size_t i = 0, lines = 0; i <= size && lines < MaxLines; ++i) {
        if (i < size && text[i] != '\n')
            continue;
        ++lines;
        try {
            job->execute(text.substr(start, i - start));
        } catch (const MError&) {
        } catch (const JobHalted&) {
            break;
        }
        start = i + 1;
    }
    return 0;
}
