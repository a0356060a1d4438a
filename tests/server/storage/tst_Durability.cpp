// Durability of the store: a child process writes numbered nodes and acknowledges each
// one on a pipe after set() returns; the test kills it with SIGKILL in mid-stream, opens
// the files again and expects every acknowledged node, with its value, and nothing torn.
#include "TempDir.h"
#include "server/storage/SqliteGlobalStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace oskra::server;
using oskra::server::testing::TempDir;

namespace {

using Sync = DatabaseOptions::Sync;

std::vector<DatabaseConfig> configs(const TempDir& dir)
{
    return {{"%SYS", dir / "sys.db"}, {"USER", dir / "user.db"}, {"TEMP", dir / "temp.db"}};
}

std::string valueOf(std::uint32_t i)
{
    return "value " + std::to_string(i) + std::string(40, 'x');
}

DatabaseOptions withSync(Sync sync)
{
    DatabaseOptions options;
    options.sync = sync;
    return options;
}

[[noreturn]] void writeForever(const TempDir& dir, Sync sync, int ackFd)
{
    try {
        SqliteGlobalStore store(configs(dir), withSync(sync));
        for (std::uint32_t i = 1;; ++i) {
            // Alternate databases so both the routed and the plain path are exercised.
            store.set(i % 2 ? "USER" : "TEMP", i % 2 ? "D" : "mtemp", {std::to_string(i)},
                      valueOf(i));
            if (write(ackFd, &i, sizeof i) != sizeof i)
                _exit(2);
        }
    } catch (...) {
        _exit(3);
    }
}

class Durability : public ::testing::TestWithParam<Sync>
{
};

} // namespace

// Both modes must survive the process being killed; they differ only on power loss.
INSTANTIATE_TEST_SUITE_P(SyncModes, Durability, ::testing::Values(Sync::Normal, Sync::Full),
                         [](const auto& info) {
                             return info.param == Sync::Full ? "Full" : "Normal";
                         });

TEST_P(Durability, EveryAcknowledgedWriteSurvivesSigkill)
{
    TempDir dir;
    {
        SqliteGlobalStore created(configs(dir)); // the files exist before the fork
    }

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        writeForever(dir, GetParam(), fds[1]);
    }
    close(fds[1]);

    // Read acknowledgements until enough have come, then kill without warning.
    std::uint32_t acknowledged = 0;
    constexpr std::uint32_t kKillAfter = 300;
    while (acknowledged < kKillAfter) {
        pollfd p{fds[0], POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 60000), 0) << "the writer stopped acknowledging";
        std::uint32_t i = 0;
        ASSERT_EQ(read(fds[0], &i, sizeof i), static_cast<ssize_t>(sizeof i));
        ASSERT_EQ(i, acknowledged + 1);
        acknowledged = i;
    }
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;
    // Acknowledgements still in the pipe were sent after their write returned: they count.
    std::uint32_t i = 0;
    while (read(fds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i))
        acknowledged = i;
    close(fds[0]);

    SqliteGlobalStore store(configs(dir), withSync(GetParam()));
    for (std::uint32_t n = 1; n <= acknowledged; ++n) {
        ASSERT_EQ(store.get("USER", n % 2 ? "D" : "mtemp", {std::to_string(n)}), valueOf(n))
            << "acknowledged write " << n << " of " << acknowledged << " is lost";
    }
}
