// Installation creation and reading, the command line, and the SAMPLES data written
// into an in-memory store: what oskrad relies on before any client connects.
#include "server/daemon/Installation.h"
#include "server/daemon/Options.h"
#include "server/daemon/SampleData.h"
#include "server/engine/MemoryGlobalStore.h"
#include "server/engine/RoutineStorage.h"
#include "server/services/IniFile.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace oskra::server;
namespace fs = std::filesystem;

namespace {

// Owns a fresh directory for one test and deletes it with its contents at scope exit. Each test
// declares it before the Installation, so it is destroyed after it.
struct TempDir
{
    TempDir()
    {
        // The string must be writable: mkdtemp replaces the six X's in place and returns that same
        // buffer, which the assignment to path copies before pattern goes out of scope.
        std::string pattern = (fs::temp_directory_path() / "oskra-inst-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        // The error_code overload reports a failed removal without throwing, since an exception
        // leaving a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

} // namespace

TEST(Installation, CreatesOnceAndNeverOverwrites)
{
    TempDir tmp;
    Installation inst{ServerPaths(tmp.path / "inst")};
    EXPECT_TRUE(inst.create());
    const fs::path ini = inst.paths().configFile();
    ASSERT_TRUE(fs::exists(ini));
    ASSERT_TRUE(fs::exists(inst.paths().databaseConfigFile()));
    ASSERT_TRUE(fs::exists(inst.paths().natDirectory() / "nat.ini"));
    // The added section acts as a marker: had the second create() written the file anew, Key would
    // be gone. The temporary stream closes at the end of this statement, so the text is on disk
    // before that call.
    std::ofstream(ini, std::ios::app) << "[Extra]\nKey=1\n";
    EXPECT_FALSE(inst.create()) << "a second start is not a new installation";
    IniFile reread;
    ASSERT_TRUE(reread.load(ini));
    EXPECT_EQ(reread.readString("Extra", "Key"), "1");

    // "../nat/nat.ini" from the server's directory is the installation's nat.ini.
    EXPECT_EQ(inst.paths().resolve("../nat/nat.ini"),
              fs::weakly_canonical(inst.paths().natDirectory() / "nat.ini"));
    EXPECT_EQ(inst.defaultNamespace(), "USER");
}

TEST(Installation, DatabasesFollowTheConfiguration)
{
    TempDir tmp;
    Installation inst{ServerPaths(tmp.path)};
    inst.create();
    auto dbs = inst.databases();
    ASSERT_EQ(dbs.size(), 4u);
    EXPECT_EQ(dbs[0].name, "%SYS");
    EXPECT_EQ(dbs[3].name, "SAMPLES");
    EXPECT_EQ(dbs[1].file, inst.paths().databaseDirectory() / "user.db");

    // An unmounted database is left out; a relative root is taken from the server's
    // directory; a lower-case section name is a database name in upper case.
    IniFile ini;
    ini.load(inst.paths().databaseConfigFile());
    ini.writeString("TEMP", "Mount", "0");
    ini.writeString("extra", "root", "../db/extra.db");
    ini.writeString("extra", "Readonly", "1"); // the key as the configuration dialog writes it
    ini.save(inst.paths().databaseConfigFile());
    // The same Installation object sees the edits, so the configuration must be read again on this
    // call and not kept from the first one.
    dbs = inst.databases();
    // Four again, by losing TEMP and gaining EXTRA, so the count alone proves nothing. SAMPLES
    // moving from index 3 to 2 shows the gap closing.
    ASSERT_EQ(dbs.size(), 4u);
    EXPECT_EQ(dbs[2].name, "SAMPLES");
    EXPECT_FALSE(dbs[2].readOnly);
    EXPECT_EQ(dbs[3].name, "EXTRA");
    // Paths compare element by element, so the ".." has to remain in the result; a normalised path
    // would fail here.
    EXPECT_EQ(dbs[3].file, inst.paths().serverDirectory() / "../db/extra.db");
    EXPECT_TRUE(dbs[3].readOnly);
}

TEST(Options, CommandLines)
{
    // One command line and its outcome; port and bind are compared only when ok is true.
    struct Case
    {
        std::vector<std::string> args;
        bool ok;
        std::uint16_t port;
        std::string bind;
    };
    // Port 0 is accepted, while 65536 is one more than a uint16_t holds and would wrap to 0 if it
    // were narrowed unchecked. The last three rows lack --dir, lack its value, and name an unknown
    // option.
    const std::vector<Case> cases = {
        {{"--dir", "d"}, true, 5000, "127.0.0.1"},
        {{"--dir", "d", "--port", "0", "--bind", "0.0.0.0"}, true, 0, "0.0.0.0"},
        {{"--dir", "d", "--port", "65536"}, false, 0, ""},
        {{"--dir", "d", "--port", "x"}, false, 0, ""},
        {{"--port", "1"}, false, 0, ""},
        {{"--dir"}, false, 0, ""},
        {{"--dir", "d", "--bogus"}, false, 0, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        auto o = parseOptions(c.args, &error);
        ASSERT_EQ(o.has_value(), c.ok) << c.args.size() << " " << error;
        if (o) {
            EXPECT_EQ(o->port, c.port);
            EXPECT_EQ(o->bind, c.bind);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    // Help succeeds without the otherwise required --dir.
    auto help = parseOptions({"--help"}, nullptr);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help);
    auto pw = parseOptions({"--dir", "d", "--set-password", "alice"}, nullptr);
    ASSERT_TRUE(pw);
    EXPECT_EQ(pw->setPasswordUser, "alice");
}

TEST(SampleData, RoutinesAreStoredWithHeaderAndStamp)
{
    MemoryGlobalStore store({"SAMPLES"});
    loadSampleData(store, "SAMPLES");
    for (const SampleRoutine& r : sampleRoutines()) {
        const std::string g = routineGlobal(r.type);
        std::size_t chars = 0;
        for (std::size_t i = 0; i < r.lines.size(); ++i) {
            auto line = store.get("SAMPLES", g, {r.name, std::to_string(i + 1)});
            ASSERT_TRUE(line) << r.name << " line " << i + 1;
            EXPECT_FALSE(line->empty()) << "an empty line is stored as one space";
            // Counts what was stored, not the source line, so an empty line adds 1: "abc" and ""
            // give the header "2,4".
            chars += line->size();
        }
        EXPECT_EQ(store.get("SAMPLES", g, {r.name}),
                  std::to_string(r.lines.size()) + "," + std::to_string(chars));
        // Lines are numbered from 1, which leaves subscript 0 free for the stamp; only the part
        // before its comma is compared.
        auto stamp = store.get("SAMPLES", g, {r.name, "0"});
        ASSERT_TRUE(stamp);
        EXPECT_GT(std::stol(stamp->substr(0, stamp->find(','))), 60000);
    }
    for (const char* type : {"INT", "MAC", "INC"}) {
        bool found = false;
        for (const SampleRoutine& r : sampleRoutines())
            found = found || r.type == type;
        EXPECT_TRUE(found) << type;
    }
    // Stepping backwards from the empty subscript yields the last one, and stepping forwards from
    // the last yields the empty string.
    EXPECT_EQ(store.order("SAMPLES", "Wide", {""}, -1), "100");
    EXPECT_EQ(store.order("SAMPLES", "Wide41", {""}, -1), "41");
    EXPECT_EQ(store.order("SAMPLES", "Wide41", {"41"}, 1), "");
}

TEST(Installation, ReadsExtentsSizeLimitsAndTheCacheSize)
{
    TempDir tmp;
    Installation inst{ServerPaths(tmp.path / "inst")};
    inst.create();
    {
        std::ofstream out(inst.paths().databaseConfigFile(), std::ios::app);
        out << "[big]\nroot=big.db\nSizeLimit=100\nextent1=/x/big1.db\nSizeLimit1=200\n"
               "extent2=/x/big2.db\nextent4=/x/unreached.db\n"
               "[off]\nMount=0\nroot=off.db\n";
    }
    std::vector<DatabaseConfig> dbs = inst.databases();
    ASSERT_EQ(dbs.size(), 5u) << "the four defaults and BIG; OFF is not mounted";
    const DatabaseConfig& big = dbs.back();
    EXPECT_EQ(big.name, "BIG");
    EXPECT_EQ(big.file, inst.paths().serverDirectory() / "big.db");
    // Limits are configured in units of 1048576 bytes, so 100 becomes 104857600.
    EXPECT_EQ(big.sizeLimit, 100u * 1048576);
    ASSERT_EQ(big.extents.size(), 2u) << "the first missing number ends the list";
    EXPECT_EQ(big.extents[0].file, std::filesystem::path("/x/big1.db"));
    EXPECT_EQ(big.extents[0].sizeLimit, 200u * 1048576);
    // extent2 has no SizeLimit2, which reads as 0; it inherits neither the database's limit nor
    // its neighbour's.
    EXPECT_EQ(big.extents[1].sizeLimit, 0u);
    // 32 MB shared by the seven files.
    EXPECT_EQ(inst.databaseOptions().cacheKiB, 32 * 1024 / 7);
}
