// Tests of databases made of several files (ExtentSet through SqliteGlobalStore): size
// limits refuse a write with <DBFULL> and keep what was stored, new nodes fill the files
// in order, reads see every file, and mount() opens new databases and extents while the
// store is in use.
#include "TempDir.h"
#include "server/engine/Engine.h"
#include "server/storage/SqliteGlobalStore.h"

#include <gtest/gtest.h>

#include <functional>

using namespace oskra::server;
using oskra::server::testing::TempDir;

namespace {

constexpr std::uint64_t MB = 1048576;

// Writes ^G(1), ^G(2), ... with 1 KB values until a write fails; returns how many stored.
int fillUntilFull(SqliteGlobalStore& store, const std::string& ns, std::string* error = nullptr)
{
    const std::string value(1024, 'v');
    for (int i = 1; i < 100000; ++i) {
        try {
            store.set(ns, "G", {std::to_string(i)}, value);
        } catch (const MError& e) {
            if (error)
                *error = e.text();
            return i - 1;
        }
    }
    return -1;
}

std::vector<std::string> subscripts(SqliteGlobalStore& store, const std::string& ns)
{
    std::vector<std::string> out;
    Subscripts at{""};
    while (!(at.back() = store.order(ns, "G", at, 1)).empty())
        out.push_back(at.back());
    return out;
}

TEST(Extents, SizeLimitRefusesWritesAndKeepsWhatWasStored)
{
    TempDir dir;
    int stored = 0;
    {
        SqliteGlobalStore store({{"SMALL", dir / "small.db", 1 * MB}});
        std::string error;
        stored = fillUntilFull(store, "SMALL", &error);
        ASSERT_GT(stored, 100);
        EXPECT_NE(error.find("<DBFULL>"), std::string::npos) << error;
        EXPECT_NE(error.find("SMALL"), std::string::npos) << error;
        // The refused write left the open batch alone: everything before it commits.
        store.commit();
        // Overwriting a stored node with a value of the same size still fits.
        EXPECT_NO_THROW(store.set("SMALL", "G", {"1"}, std::string(1024, 'w')));
        store.commit();
    }
    EXPECT_LE(std::filesystem::file_size(dir / "small.db"), 1 * MB);
    SqliteGlobalStore reopened({{"SMALL", dir / "small.db", 1 * MB}});
    EXPECT_EQ(subscripts(reopened, "SMALL").size(), static_cast<std::size_t>(stored));
    EXPECT_EQ(reopened.get("SMALL", "G", {"1"}), std::string(1024, 'w'));
    EXPECT_EQ(reopened.get("SMALL", "G", {std::to_string(stored)}), std::string(1024, 'v'));
}

TEST(Extents, NewNodesGoToTheNextFileWithRoomAndReadsSeeAllFiles)
{
    TempDir dir;
    DatabaseConfig config{"EXT", dir / "root.db", 1 * MB, {{dir / "ext1.db", 1 * MB}}};
    SqliteGlobalStore only({{"ROOTONLY", dir / "alone.db", 1 * MB}});
    const int rootCapacity = fillUntilFull(only, "ROOTONLY");

    SqliteGlobalStore store({config});
    const int stored = fillUntilFull(store, "EXT");
    EXPECT_GT(stored, rootCapacity + rootCapacity / 2) << "the extent took the overflow";
    store.commit();
    // $ORDER merges both files in collation order.
    std::vector<std::string> subs = subscripts(store, "EXT");
    ASSERT_EQ(subs.size(), static_cast<std::size_t>(stored));
    for (int i = 1; i <= stored; ++i)
        ASSERT_EQ(subs[static_cast<std::size_t>(i - 1)], std::to_string(i));
    EXPECT_EQ(store.data("EXT", "G", {}), 10);
    // So does a range read of the whole global, a few hundred rows at a time.
    std::vector<std::string> read;
    store.descendants("EXT", "G", {}, [&](const Subscripts& below, const std::string&) {
        read.push_back(below.at(0));
        return true;
    });
    EXPECT_EQ(read, subs);
    EXPECT_EQ(store.databaseFiles("EXT"),
              (std::vector<std::filesystem::path>{dir / "root.db", dir / "ext1.db"}));
    // A kill of the whole global clears every file.
    store.kill("EXT", "G", {});
    EXPECT_TRUE(subscripts(store, "EXT").empty());
    EXPECT_EQ(fillUntilFull(store, "EXT"), stored) << "the space is reused";
}

TEST(Extents, ANodeThatGrowsPastItsFullFileMovesToAnExtent)
{
    TempDir dir;
    SqliteGlobalStore store({{"EXT", dir / "root.db", 1 * MB, {{dir / "ext1.db", 4 * MB}}}});
    store.set("EXT", "count", {}, "1");
    // About twice what the root file holds: it is full, the extent is not.
    for (int i = 1; i <= 5000; ++i)
        store.set("EXT", "G", {std::to_string(i)}, std::string(300, 'v'));
    store.set("EXT", "count", {}, std::string(2000, '9'));
    EXPECT_EQ(store.get("EXT", "count", {}), std::string(2000, '9'));
    EXPECT_EQ(store.update("EXT", "count", {},
                           [](const std::optional<std::string>& v) { return *v + "1"; }),
              std::string(2000, '9') + "1");
    store.commit();
    EXPECT_EQ(store.data("EXT", "count", {}), 1);
    store.kill("EXT", "count", {});
    EXPECT_EQ(store.get("EXT", "count", {}), std::nullopt) << "no copy left in the root file";
}

TEST(Extents, MountOpensNewDatabasesAndExtentsAndChangesLimits)
{
    TempDir dir;
    SqliteGlobalStore store({{"USER", dir / "user.db"}});
    EXPECT_FALSE(store.namespaceExists("NEWDB"));

    DatabaseConfig added{"NEWDB", dir / "new.db", 1 * MB};
    store.mount({{"USER", dir / "user.db"}, added});
    ASSERT_TRUE(store.namespaceExists("newdb"));
    const int first = fillUntilFull(store, "NEWDB");
    ASSERT_GT(first, 0);

    // A larger limit and an extent, as the configuration dialog would save them.
    added.sizeLimit = 2 * MB;
    added.extents.push_back({dir / "new1.db", 1 * MB});
    store.mount({added});
    EXPECT_EQ(store.databaseFiles("NEWDB").size(), 2u);
    const int more = fillUntilFull(store, "NEWDB");
    EXPECT_GT(more, first + first / 2);
    store.commit();
    EXPECT_EQ(subscripts(store, "NEWDB").size(), static_cast<std::size_t>(more));

    // Mounting the same configuration again changes nothing.
    store.mount({added});
    EXPECT_EQ(store.databaseFiles("NEWDB").size(), 2u);
}

TEST(Extents, AReadOnlyDatabaseRefusesEveryWriteAndKeepsItsData)
{
    TempDir dir;
    DatabaseConfig sys{"%SYS", dir / "sys.db"};
    DatabaseConfig user{"USER", dir / "user.db"};
    SqliteGlobalStore store({sys, user});
    store.set("USER", "G", {"1"}, "kept");
    store.set("USER", "%P", {}, "percent");

    sys.readOnly = true;
    user.readOnly = true;
    store.mount({sys, user});
    const std::vector<std::function<void()>> writes = {
        [&] { store.set("USER", "G", {"2"}, "x"); },
        [&] { store.set("USER", "G", {"1"}, "changed"); },
        [&] { store.kill("USER", "G", {}); },
        [&] { store.update("USER", "G", {"1"}, [](const auto&) { return std::string("1"); }); },
        [&] { store.set("USER", "%P", {}, "x"); }, // routed to %SYS, also read only
    };
    for (std::size_t i = 0; i < writes.size(); ++i) {
        try {
            writes[i]();
            ADD_FAILURE() << "write " << i << " was allowed";
        } catch (const MError& e) {
            EXPECT_NE(e.text().find("<PROTECT>"), std::string::npos) << i << ": " << e.text();
        }
    }
    EXPECT_EQ(store.get("USER", "G", {"1"}), "kept");
    EXPECT_EQ(store.data("USER", "G", {"2"}), 0);
    EXPECT_EQ(store.get("USER", "%P", {}), "percent");

    // The mark goes as it came, with the configuration.
    user.readOnly = false;
    store.mount({sys, user});
    store.set("USER", "G", {"2"}, "now");
    EXPECT_EQ(store.get("USER", "G", {"2"}), "now");
    EXPECT_THROW(store.set("USER", "%P", {}, "x"), MError);
}

TEST(Extents, RefresherRunsBeforeNamespacesAreLookedUp)
{
    TempDir dir;
    SqliteGlobalStore store({{"USER", dir / "user.db"}});
    int calls = 0;
    store.setRefresher([&] {
        if (++calls == 1)
            store.mount({{"LATE", dir / "late.db"}});
    });
    EXPECT_TRUE(store.namespaceExists("LATE"));
    EXPECT_EQ(store.namespaces(), (std::vector<std::string>{"USER", "LATE"}));
}

} // namespace
