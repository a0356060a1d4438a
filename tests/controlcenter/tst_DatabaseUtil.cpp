// The database definitions without the dialogs: the reading rules of the flags, the
// layout a definition is saved in, and the rules for adding, deleting and checking files.
#include "FakeConfigServer.h"
#include "controlcenter/config/DatabaseUtil.h"

#include <gtest/gtest.h>

using namespace oskra::controlcenter;

namespace {

// The tests seed the fake server under this path, so it has to equal the one DatabaseDefinitions
// reads, or the seeded sections would not be found.
const std::string Ini = std::string(FakeConfigServer::Dir) + "oskradb.ini";

TEST(DatabaseUtil, ListReadsFlagsWithTheirDefaults)
{
    FakeConfigServer server;
    // A lower-case section with nothing but a root shows two rules at once: the name comes back as
    // BARE, and the missing flags take their defaults, Mount and Journal on, AutoExpand and
    // ReadOnly off.
    server.set(Ini, "bare", "root", "/inst/db/bare.db");
    // Mount and Journal are off and AutoExpand and Readonly on, against the defaults of the first
    // section, so a flag ignored on reading cannot pass by its default.
    server.set(Ini, "SET", "Mount", "0");
    server.set(Ini, "SET", "AutoExpand", "1");
    server.set(Ini, "SET", "Readonly", "1");
    server.set(Ini, "SET", "AutoCreate", "1");
    server.set(Ini, "SET", "Journal", "0");
    DBList list;
    DatabaseDefinitions(server).readList(list);
    ASSERT_EQ(list.items().size(), 2u);
    const DB& bare = *list.items()[0];
    EXPECT_EQ(bare.Name, "BARE");
    EXPECT_TRUE(bare.Mount);
    EXPECT_TRUE(bare.Journal);
    EXPECT_FALSE(bare.AutoExpand);
    EXPECT_FALSE(bare.ReadOnly);
    const DB& set = *list.items()[1];
    EXPECT_FALSE(set.Mount);
    EXPECT_TRUE(set.AutoExpand);
    EXPECT_TRUE(set.ReadOnly); // written as Readonly, read as ReadOnly
    EXPECT_TRUE(set.AutoCreate);
    EXPECT_FALSE(set.Journal);
}

TEST(DatabaseUtil, SavedDefinitionNumbersExtentsAndOmitsUnlimitedSizes)
{
    FakeConfigServer server;
    // A definition of three files writes root, extent1 and extent2, so it would not overwrite
    // extent3; the key goes away only if the whole section is deleted.
    server.set(Ini, "ABC", "extent3", "/old/stale.db");
    DB db;
    db.Name = "ABC";
    // The first file becomes root with SizeLimit, and the others are numbered from 1. A limit of 0
    // means unlimited, so C gives extent2 and no SizeLimit2.
    db.Files = {{"A", 100}, {"B", 200}, {"C", 0}};
    DatabaseDefinitions definitions(server);
    definitions.write(db);
    // Deletions and writes are recorded in separate lists, so neither shows their order; the read
    // back below does, because a deletion after the writes would leave no files to find.
    EXPECT_EQ(server.deletedSections, std::vector<std::string>{"ABC"});
    EXPECT_EQ(server.writes,
              (std::vector<std::string>{"ABC/AutoExpand=1", "ABC/Mount=1", "ABC/Readonly=0",
                                        "ABC/AutoCreate=0", "ABC/Journal=1", "ABC/root=A",
                                        "ABC/SizeLimit=100", "ABC/extent1=B", "ABC/SizeLimit1=200",
                                        "ABC/extent2=C"}));
    // Read back: the same files, and nothing of the removed key.
    DB again;
    again.Name = "ABC";
    definitions.readFiles(again);
    ASSERT_EQ(again.Files.size(), 3u);
    EXPECT_EQ(again.Files[0].SizeLimit, 100);
    EXPECT_EQ(again.Files[2].Name, "C");
    EXPECT_EQ(again.Files[2].SizeLimit, 0);
    EXPECT_EQ(server.readString(Ini, "ABC", "extent3"), "");
}

TEST(DatabaseUtil, FileRulesOfThePropertiesDialog)
{
    DB db;
    db.Files = {{"A", 100}, {"B", 200}, {"C", 0}};
    // The last file decides: C with limit 0 blocks a further extent, and 300 lifts the refusal. A
    // definition without files has no last one and passes.
    EXPECT_EQ(DatabaseDefinitions::addFileProblem(db),
              "Before add extent last existing extent should be limited by size.");
    db.Files[2].SizeLimit = 300;
    EXPECT_EQ(DatabaseDefinitions::addFileProblem(db), "");
    EXPECT_EQ(DatabaseDefinitions::addFileProblem(DB{}), "");
    // The index counts from 0, so of three files 1 is the middle one and 2 the last.
    EXPECT_EQ(DatabaseDefinitions::deleteFileProblem(db, 1), "Only last extent can be deleted.");
    EXPECT_EQ(DatabaseDefinitions::deleteFileProblem(db, 2), "");

    DB unnamed;
    unnamed.Name = "  ";
    unnamed.Files = {{"A", 0}};
    EXPECT_EQ(DatabaseDefinitions::saveProblem(unnamed), "Database name is invalid.");
    DB empty;
    empty.Name = "X";
    EXPECT_EQ(DatabaseDefinitions::saveProblem(empty),
              "Database should contain at least one file.");
    EXPECT_EQ(upperName("newDb"), "NEWDB");
    EXPECT_EQ(limitText(0), "NO");
    // Empty and negative input both become 0, the unlimited size, so a limit read from text like
    // "-5" does not turn negative.
    EXPECT_EQ(parseLimit(""), 0);
    EXPECT_EQ(parseLimit("-5"), 0);
    EXPECT_EQ(parseLimit("64"), 64);
}

TEST(DatabaseUtil, NewFileChecksInOrder)
{
    FakeConfigServer server;
    // OTHER's files are in the file only: the check reads them.
    server.set(Ini, "OTHER", "root", "/inst/db/other.db");
    // State "2" marks a directory and "1" an existing file; a path without an entry, such as
    // new.db, counts as absent.
    server.fileStates["/inst/db/dir"] = "2";
    server.fileStates["/inst/db/old.db"] = "1";
    DBList list;
    DatabaseDefinitions definitions(server);
    definitions.readList(list);
    DB db;
    db.Name = "NEW";
    struct Case
    {
        const char* name;
        const char* problem;
        bool exists;
    } cases[] = {
        {"", "Invalid name for data file.", false},
        {"/INST/DB/OTHER.DB", "This file already used in database OTHER", false},
        {"/inst/db/dir", "Failed to use directory /inst/db/dir as data file.", false},
        {"/inst/db/old.db", "", true},
        {"/inst/db/new.db", "", false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected value, so a case passes only if the
        // check sets it, also when it refuses the name.
        bool exists = !c.exists;
        EXPECT_EQ(definitions.checkNewFile(list, db, c.name, exists), c.problem) << c.name;
        EXPECT_EQ(exists, c.exists) << c.name;
    }
    // The kind of file follows from db.Files: while it is empty the file is created as root, and
    // after one entry is pushed the next is created as ext.
    EXPECT_EQ(definitions.createFile(db, "/inst/db/new.db"), "");
    db.Files.push_back({"/inst/db/new.db", 1});
    EXPECT_EQ(definitions.createFile(db, "/inst/db/new1.db"), "");
    EXPECT_EQ(server.created,
              (std::vector<std::string>{"root:/inst/db/new.db", "ext:/inst/db/new1.db"}));
    // A server reply with text in it is a failure, and the caller gets the fixed message instead
    // of the server's words.
    server.createReply = "no room";
    EXPECT_EQ(definitions.createFile(db, "/inst/db/new2.db"), "Filed to create data file.");
}

TEST(DatabaseUtil, NewDefinitionNeverTakesTheNameOfAnother)
{
    FakeConfigServer server;
    server.set(Ini, "user", "root", "/inst/db/user.db");
    server.set(Ini, "SAMPLES", "root", "/inst/db/samples.db");
    DatabaseDefinitions definitions(server);
    const struct
    {
        const char* name;
        const char* taken; // the name the refusal gives, or nullptr when free
    } cases[] = {
        {"USER", "USER"},   {"user", "USER"}, {" User ", "USER"}, {"samples", "SAMPLES"},
        {"USER2", nullptr}, {"USE", nullptr}, {"", nullptr},      {"   ", nullptr},
    };
    for (const auto& c : cases) {
        // Names are compared trimmed, whole and without regard to case: " User " meets USER, while
        // USE and USER2 do not. Blank names pass here because saveProblem refuses them.
        DB db;
        db.Name = c.name;
        const std::string problem = definitions.newNameProblem(db);
        if (!c.taken) {
            EXPECT_EQ(problem, "") << c.name;
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this tests a prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(problem.rfind(std::string("Database ") + c.taken + " already exists.", 0), 0u)
            << c.name << ": " << problem;
    }
    EXPECT_TRUE(server.writes.empty());
    EXPECT_TRUE(server.deletedSections.empty());
}

} // namespace
