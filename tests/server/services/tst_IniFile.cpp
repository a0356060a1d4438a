// IniFile: reading with case-insensitive sections and keys, writing that keeps comments,
// order and unrelated content, section listing and deletion; and the path rule of
// ServerPaths that every %INI call goes through.
#include "server/services/IniFile.h"
#include "server/services/ServerPaths.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace oskra::server;
namespace fs = std::filesystem;

namespace {
// Shared input for the tests below, each of which parses its own copy, so a write in one test
// can't reach another. It holds the awkward cases on purpose: CR LF line ends, blanks around "="
// and after a value, comments before and inside a section, a key with no value and a section with
// no keys.
const char* const Sample = "; top comment\r\n"
                           "[Server]\r\n"
                           "InstallName = OSKRA \r\n"
                           "; a comment inside\r\n"
                           "Locale=enu8\r\n"
                           "\r\n"
                           "[Login]\r\n"
                           "GUI=\r\n"
                           "[Empty]\r\n";
} // namespace

TEST(IniFile, Reads)
{
    IniFile ini(Sample);
    // The text after "=" is " OSKRA ", so this holds only if blanks on both sides of the value are
    // trimmed.
    EXPECT_EQ(ini.readString("Server", "InstallName"), "OSKRA");
    EXPECT_EQ(ini.readString("server", "LOCALE"), "enu8");
    // A key with nothing after "=" gives an empty string, while an unknown key or section gives
    // nullopt; callers can tell "set to nothing" from "not set".
    EXPECT_EQ(ini.value("Login", "GUI"), std::string());
    EXPECT_EQ(ini.value("Login", "Other"), std::nullopt);
    EXPECT_EQ(ini.value("Nope", "GUI"), std::nullopt);
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Server", "Login", "Empty"}));
    auto keys = ini.section("Server");
    // The comment line between the two keys is not counted as an entry, and keys[1] being Locale
    // shows that file order is kept.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], (std::pair<std::string, std::string>{"Locale", "enu8"}));
    EXPECT_TRUE(ini.section("Empty").empty());
}

TEST(IniFile, WritesInPlaceAndKeepsTheRest)
{
    IniFile ini(Sample);
    ini.writeString("server", "locale", "rus8");    // replaced where it stands
    ini.writeString("Server", "LockAreaSize", "8"); // appended after the last key
    ini.writeString("Login", "GUI", "$$check^%LOGIN(%username,%password)"); // "=" inside
    ini.writeString("Telnet", "Port", "23"); // new section at the end
    const std::string text = ini.text();
    EXPECT_NE(text.find("; top comment"), std::string::npos);
    EXPECT_NE(text.find("; a comment inside"), std::string::npos);
    // The key was found as "Locale" but is written in the caller's spelling, without blanks around
    // "=".
    EXPECT_NE(text.find("locale=rus8"), std::string::npos);
    // The new key has to stand before the next header, or it would belong to another section. If
    // it were absent, find would give npos, the largest value, and the check would fail too.
    EXPECT_LT(text.find("LockAreaSize=8"), text.find("[Login]"));
    // Parsing the produced text again checks that the writer's form is one the reader understands.
    IniFile again(text);
    EXPECT_EQ(again.readString("Server", "Locale"), "rus8");
    EXPECT_EQ(again.readString("Login", "GUI"), "$$check^%LOGIN(%username,%password)");
    EXPECT_EQ(again.readString("Telnet", "Port"), "23");
    EXPECT_EQ(again.sections().size(), 4u);
}

TEST(IniFile, DeletesWholeSections)
{
    IniFile ini(Sample);
    EXPECT_TRUE(ini.deleteSection("SERVER"));
    // The first call removed the section, so there is nothing left to delete and the answer is
    // false.
    EXPECT_FALSE(ini.deleteSection("Server"));
    EXPECT_EQ(ini.value("Server", "Locale"), std::nullopt);
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Login", "Empty"}));
    // The top comment stands before the first header and so belongs to no section; deleting Server
    // must not take it along.
    EXPECT_NE(ini.text().find("; top comment"), std::string::npos);
}

TEST(IniFile, LoadAndSaveFiles)
{
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    fs::path dir = fs::temp_directory_path() / ("oskra-ini-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    IniFile missing;
    EXPECT_TRUE(missing.load(dir / "none.ini")) << "a missing file is an empty INI";
    missing.writeString("A", "b", "c");
    ASSERT_TRUE(missing.save(dir / "new.ini"));
    IniFile loaded;
    ASSERT_TRUE(loaded.load(dir / "new.ini"));
    EXPECT_EQ(loaded.readString("a", "B"), "c");
    fs::remove_all(dir);
}

TEST(ServerPaths, ResolvesInsideTheInstallationOnly)
{
    fs::path root = fs::temp_directory_path() / ("oskra-paths-" + std::to_string(::getpid()));
    fs::create_directories(root / "mgr");
    fs::create_directories(root / "nat");
    // A sibling whose name begins with the root's: for a root ending in "-7" it ends in "-72". A
    // rule that compared paths as plain text prefixes would take it for a folder inside the root.
    fs::create_directories(root.string() + "2");
    ServerPaths paths(root);
    // The temporary folder may itself lie behind a symbolic link, so the expected paths are built
    // from the resolved root.
    const fs::path canon = fs::weakly_canonical(root);
    EXPECT_EQ(paths.serverDirectoryText(), (canon / "mgr").string() + "/");
    struct Case
    {
        std::string name;
        std::optional<fs::path> expected;
    };
    // Relative names start from mgr, so one ".." still lands inside the root and two leave it. The
    // target need not exist: db/new is never created here, yet it resolves.
    const std::vector<Case> cases = {
        {"oskra.ini", canon / "mgr/oskra.ini"},
        {paths.serverDirectoryText() + "oskradb.ini", canon / "mgr/oskradb.ini"},
        {"../nat/nat.ini", canon / "nat/nat.ini"},
        {"../db/new/x.ini", canon / "db/new/x.ini"},
        {"../../etc/passwd", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"../../" + root.filename().string() + "2/x.ini", std::nullopt},
        {"..", canon},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = paths.resolve(c.name);
        // This row is compared with nullopt and not with its expected column, which records where
        // the name leads.
        if (c.name == "..") {
            EXPECT_EQ(got, std::nullopt) << "the installation folder itself is not a file";
            continue;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // A symbolic link that leads out of the tree is refused.
    fs::create_directory_symlink("/etc", root / "mgr/etc");
    // The name has no ".." in it, so the escape shows only once the link is followed.
    EXPECT_EQ(paths.resolve("etc/passwd"), std::nullopt);
    // remove_all deletes the symbolic link itself and does not follow it, so /etc is left
    // untouched.
    fs::remove_all(root);
    fs::remove_all(root.string() + "2");
}
