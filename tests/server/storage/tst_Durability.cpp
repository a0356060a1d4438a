// Durability of the store: a child process writes numbered nodes and acknowledges them on
// a pipe after commit() returns, a few at a time, as the server does before a reply; the
// test kills it with SIGKILL in mid-stream, opens the files again and expects every
// acknowledged node, with its value, and nothing torn.
#include "TempDir.h"
#include "server/storage/SqliteGlobalStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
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
            if (i % 3 != 0)
                continue; // not acknowledged yet: only the store's own commits cover it
            store.commit();
            for (std::uint32_t acked = i - 2; acked <= i; ++acked) {
                if (write(ackFd, &acked, sizeof acked) != sizeof acked)
                    _exit(2);
            }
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

    // The files are sound SQLite databases as they were left, before the store opens them.
    for (const DatabaseConfig& config : configs(dir)) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(config.file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok")
            << config.file;
        sqlite3_finalize(check);
        sqlite3_close(db);
    }

    SqliteGlobalStore store(configs(dir), withSync(GetParam()));
    for (std::uint32_t n = 1; n <= acknowledged; ++n) {
        ASSERT_EQ(store.get("USER", n % 2 ? "D" : "mtemp", {std::to_string(n)}), valueOf(n))
            << "acknowledged write " << n << " of " << acknowledged << " is lost";
    }
}

namespace {

// Runs in a child process (a death test): a file size limit makes the disk "full" when a
// batch of writes is committed. With writeOn, the writer goes on writing after the failed
// commit and before its own, as a long-running job does. Exits 0 when everything went as
// it must, else prints the first thing that did not and exits 1.
[[noreturn]] void commitOnAFullDisk(const TempDir& dir, bool writeOn)
{
    auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::_Exit(1);
    };
    auto throws = [](SqliteGlobalStore& store) {
        try {
            store.commit();
            return false;
        } catch (const StorageError&) {
            return true;
        }
    };
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of killing us
    DatabaseOptions options;
    options.commitIntervalMs = 3600 * 1000; // only the commits below, at the moments chosen
    SqliteGlobalStore store(configs(dir), options);
    store.set("USER", "F", {"before"}, "kept");
    store.commit();

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit low = saved;
    low.rlim_cur = std::filesystem::file_size(dir / "user.db-wal") + 8192;
    if (setrlimit(RLIMIT_FSIZE, &low) != 0)
        fail("cannot lower the file size limit");
    // This thread's writes; another thread's commit is the one that fails.
    for (int i = 1; i <= 300; ++i)
        store.set("USER", "F", {std::to_string(i)}, std::string(2000, 'v'));
    // A walk that has read ahead over the batch's keys.
    if (store.order("USER", "F", {"1"}, 1) != "2" || store.order("USER", "F", {"2"}, 1) != "3")
        fail("the walk over the batch went wrong");
    bool otherFailed = false;
    std::thread other([&] { otherFailed = throws(store); });
    other.join();
    if (!otherFailed)
        fail("a commit on a full disk reported success");
    if (writeOn) {
        // Its next write tells it, before it writes on as if the batch were stored.
        bool told = false;
        try {
            store.set("USER", "F", {"later"}, "small");
        } catch (const StorageError&) {
            told = true;
        }
        if (!told)
            fail("a writer going on after its batch was undone was not told");
    } else if (!throws(store)) {
        fail("the writer of an undone batch was not told");
    }
    if (throws(store))
        fail("the writer was told twice");

    setrlimit(RLIMIT_FSIZE, &saved);
    if (store.get("USER", "F", {"1"}) || store.get("USER", "F", {"300"}))
        fail("a value of the undone batch is still there");
    if (store.order("USER", "F", {"3"}, 1) != "before")
        fail("a walk's next step found a key of the undone batch");
    if (store.get("USER", "F", {"before"}) != "kept")
        fail("a committed value was lost");
    store.set("USER", "F", {"after"}, "room again");
    if (throws(store))
        fail("the store did not recover once there was room");
    std::_Exit(0);
}

} // namespace

TEST(CommitFailure, IsReportedToEveryWriterAndUndoesTheWholeBatch)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool writeOn : {false, true}) {
        TempDir dir;
        EXPECT_EXIT(commitOnAFullDisk(dir, writeOn), ::testing::ExitedWithCode(0), "")
            << "writing on after the failure: " << writeOn;
    }
}
