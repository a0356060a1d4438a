// The server's store on a disk that fills up under a request: the store, the engine and
// the listener of oskrad run in this process over a VFS that answers "disk full" to the
// writes of one database file once the test fills it. The request whose writes cannot be
// committed gets <DBFULL>, nothing committed before is lost, other databases and fresh
// sessions are served, and with room again the database takes writes as before.
#include "tests/server/net/RawClient.h"
#include "tests/support/FullDiskVfs.h"

#include "server/daemon/EngineHandler.h"
#include "server/engine/Engine.h"
#include "server/net/Listener.h"
#include "server/storage/SqliteGlobalStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace oskra::server;
using namespace oskra::server::test;
namespace fs = std::filesystem;

namespace {

class StorageDiskFull : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "oskra-diskfull-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        start();
    }

    void TearDown() override
    {
        stop();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // The server as oskrad wires it, on its files in m_dir; only sessions commit, so each
    // request's writes meet the full disk in its own reply.
    void start()
    {
        DatabaseOptions options;
        options.commitIntervalMs = 3600 * 1000;
        m_store = std::make_unique<SqliteGlobalStore>(
            std::vector<DatabaseConfig>{{"USER", m_dir / "user.db"},
                                        {"SAMPLES", m_dir / "samples.db"}},
            options);
        m_engine = std::make_unique<Engine>(*m_store);
        m_factory = std::make_unique<EngineHandlerFactory>(*m_engine, "USER");
        ListenerOptions listenerOptions;
        listenerOptions.port = 0;
        m_sessions = std::make_unique<SessionTable>();
        m_listener = std::make_unique<Listener>(*m_factory, *m_sessions, listenerOptions);
        m_listener->start();
    }

    void stop()
    {
        if (m_listener)
            m_listener->stop();
        // In oskrad's order: the sessions' jobs end before the engine.
        m_listener.reset();
        m_sessions.reset();
        m_factory.reset();
        m_engine.reset();
        m_store.reset();
    }

    RawClient session()
    {
        RawClient c;
        EXPECT_FALSE(c.openSession(m_listener->port()).empty());
        return c;
    }

    static std::string execute(RawClient& c, const std::string& line)
    {
        return c.ask(dataRequest('x', line), 30000).final;
    }

    // Declared first: it must outlive every connection opened through it.
    oskra::testing::FullDiskVfs m_disk;
    fs::path m_dir;
    std::unique_ptr<SqliteGlobalStore> m_store;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<EngineHandlerFactory> m_factory;
    std::unique_ptr<SessionTable> m_sessions;
    std::unique_ptr<Listener> m_listener;
};

} // namespace

TEST_F(StorageDiskFull, AWriteTheFullDiskRefusesFailsWithDbFullAndLosesNothingCommitted)
{
    RawClient c = session();
    ASSERT_EQ(execute(c, "s ^Kept=\"before\",^Kept(1)=\"one\""), "<OK>");

    m_disk.fill("user.db");
    for (const std::string line : {"s ^Lost=\"never stored\"", "s ^Kept=\"changed\""}) {
        const std::string failed = execute(c, line);
        EXPECT_EQ(failed.rfind("<ERROR><DBFULL> *", 0), 0u) << line << ": " << failed;
        EXPECT_NE(failed.find("user.db"), std::string::npos) << failed;
        EXPECT_NE(failed.find("database or disk is full"), std::string::npos) << failed;
    }
    EXPECT_GT(m_disk.refusedWrites(), 0);

    // The session goes on, a fresh one is served and sees only what was committed, and
    // another database still takes writes.
    EXPECT_EQ(readValue(c, "6*7"), "42");
    RawClient fresh = session();
    EXPECT_EQ(readValue(fresh, "^Kept_\"/\"_^Kept(1)_\"/\"_$d(^Lost)"), "before/one/0");
    EXPECT_EQ(execute(fresh, "s ^|\"SAMPLES\"|Full=2"), "<OK>");
    EXPECT_EQ(readValue(fresh, "^|\"SAMPLES\"|Full"), "2");

    // With room again the database takes writes as before.
    m_disk.makeRoom();
    EXPECT_EQ(execute(c, "s ^After=\"room again\""), "<OK>");

    // Reopened from its files: the committed values are there, the refused ones are not.
    stop();
    start();
    RawClient reopened = session();
    EXPECT_EQ(readValue(reopened, "^Kept_\"/\"_^Kept(1)_\"/\"_^After_\"/\"_$d(^Lost)"),
              "before/one/room again/0");
    EXPECT_EQ(readValue(reopened, "^|\"SAMPLES\"|Full"), "2");
}
