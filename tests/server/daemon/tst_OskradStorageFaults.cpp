// oskrad when its disk refuses writes under a request, over the raw protocol: a file size
// limit put on the running server makes the writes of one database fail. The request gets a
// clear error instead of a crash or a silent success, the session and fresh ones are
// served, other databases still take writes, and after a restart everything committed
// before the fault is there while the failed batch is not.
#include "tests/support/OskradSuite.h"

#include "tests/server/net/RawClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/resource.h>

using oskra::testing::OskradSuite;
using namespace oskra::server::test;
namespace fs = std::filesystem;

namespace {

class OskradStorageFaults : public OskradSuite
{
protected:
    void SetUp() override
    {
        if (!s_server || !s_server->running())
            GTEST_SKIP() << "no server";
    }

    // The largest file of the installation's databases: a limit a little above it lets
    // small writes through anywhere, while a large batch cannot fit.
    static std::uintmax_t largestDatabaseFile()
    {
        std::uintmax_t largest = 0;
        for (const auto& entry : fs::recursive_directory_iterator(s_server->dir()))
            if (entry.is_regular_file() && entry.path().string().find(".db") != std::string::npos)
                largest = std::max(largest, entry.file_size());
        return largest;
    }

    static bool limitFileSize(rlim_t bytes)
    {
        const rlimit limit{bytes, RLIM_INFINITY};
        return prlimit(s_server->pid(), RLIMIT_FSIZE, &limit, nullptr) == 0;
    }

    static std::string execute(RawClient& c, const std::string& line)
    {
        return c.ask(dataRequest('x', line), 60000).final;
    }
};

} // namespace

TEST_F(OskradStorageFaults, AWriteTheDiskRefusesFailsTheRequestAndLosesNothingCommitted)
{
    RawClient c;
    ASSERT_FALSE(c.openSession(s_server->port()).empty());
    ASSERT_EQ(execute(c, "k ^Kept,^Big s ^Kept=\"before\""), "<OK>");

    ASSERT_TRUE(limitFileSize(largestDatabaseFile() + 256 * 1024));
    // About 6 MB in one request: far past the limit however the batches fall.
    const std::string failed = execute(c, "f i=1:1:3000 s ^Big(i)=$j(i,2000)");
    // Past the limit the system refuses the write (EFBIG), which SQLite reports as an I/O
    // error of the file; a disk with no room left would be <DBFULL> instead. The commit
    // that fails is the request's own, or the server's periodic one in mid-loop, which the
    // job then learns of at its next SET.
    EXPECT_EQ(failed.rfind("<ERROR><SYSTEM> *", 0), 0u) << failed;
    EXPECT_NE(failed.find("user.db"), std::string::npos) << failed;
    EXPECT_NE(failed.find("disk I/O error"), std::string::npos) << failed;

    // The session goes on, a fresh one is served, and other databases take writes.
    EXPECT_EQ(readValue(c, "6*7"), "42");
    RawClient fresh;
    ASSERT_FALSE(fresh.openSession(s_server->port()).empty());
    EXPECT_EQ(readValue(fresh, "^Kept"), "before");
    EXPECT_EQ(execute(fresh, "s ^mtempFault=1,^|\"SAMPLES\"|Fault=2"), "<OK>");
    EXPECT_EQ(readValue(fresh, "^mtempFault+^|\"SAMPLES\"|Fault"), "3");

    // With room again, the database takes writes as before.
    ASSERT_TRUE(limitFileSize(RLIM_INFINITY));
    EXPECT_EQ(execute(c, "s ^After=\"room again\""), "<OK>");

    ASSERT_EQ(s_server->stop(), 0);
    ASSERT_TRUE(s_server->start()) << s_server->errorText();
    RawClient reopened;
    ASSERT_FALSE(reopened.openSession(s_server->port()).empty());
    EXPECT_EQ(readValue(reopened, "^Kept_\"/\"_^After_\"/\"_^|\"SAMPLES\"|Fault"),
              "before/room again/2");
    EXPECT_EQ(readValue(reopened, "$d(^Big(3000))"), "0");
}
