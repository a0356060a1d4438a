// The routine layout read back: one routine's lines, and the walk over every routine of a
// type, which must give each routine exactly what reading it alone gives.
#include "server/engine/MemoryGlobalStore.h"
#include "server/engine/RoutineStorage.h"

#include <gtest/gtest.h>

namespace oskra::server::test {

namespace {

using Lines = std::vector<std::string>;

// Both the single read and the walk run against this one set of odd cases: an empty line, a
// routine with no lines, and nodes that are not plain lines.
class RoutineStorageTest : public ::testing::Test
{
protected:
    RoutineStorageTest()
    {
        writeRoutineLines(m_store, "USER", "rMAC", "A", {"A ; first", "", " q"}, "66000,1");
        m_store.set("USER", "rMAC", {"B"}, "0,0"); // a header without lines
        writeRoutineLines(m_store, "USER", "rMAC", "C", {"C", " w 1"}, "66000,2");
        m_store.set("USER", "rMAC", {"C", "1", "x"}, "below a line"); // not a line
        m_store.set("USER", "rMAC", {"C", "z"}, "a string subscript after the lines");
        writeRoutineLines(m_store, "USER", "rMAC", "%D", {"%D"}, "66000,3");
        m_store.set("USER", "ROUTINE", {"OTHER", "1"}, "another type's global");
    }

    MemoryGlobalStore m_store;
};

} // namespace

TEST_F(RoutineStorageTest, ReadingOneRoutine)
{
    EXPECT_EQ(readRoutineLines(m_store, "USER", "rMAC", "A"), (Lines{"A ; first", "", " q"}));
    // B has a header, so it reads as an empty list; NONE has no node at all and gives nullopt.
    // Callers can tell an empty routine from a missing one.
    EXPECT_EQ(readRoutineLines(m_store, "USER", "rMAC", "B"), Lines{});
    EXPECT_EQ(readRoutineLines(m_store, "USER", "rMAC", "C"),
              (Lines{"C", " w 1", "a string subscript after the lines"}));
    EXPECT_EQ(readRoutineLines(m_store, "USER", "rMAC", "NONE"), std::nullopt);
}

TEST_F(RoutineStorageTest, TheWalkGivesEveryRoutineAsReadAlone)
{
    std::vector<std::string> names;
    forEachRoutine(m_store, "USER", "rMAC", [&](const std::string& name, const Lines& lines) {
        names.push_back(name);
        EXPECT_EQ(std::optional<Lines>(lines), readRoutineLines(m_store, "USER", "rMAC", name))
            << name;
        return true;
    });
    // %D was written last but comes first, since "%" sorts before the letters.
    EXPECT_EQ(names, (std::vector<std::string>{"%D", "A", "B", "C"}));
}

TEST_F(RoutineStorageTest, TheWalkStopsWhenAsked)
{
    std::vector<std::string> names;
    forEachRoutine(m_store, "USER", "rMAC", [&](const std::string& name, const Lines&) {
        names.push_back(name);
        // The name is recorded before false is returned, so A is still in the list while B and C
        // are never visited.
        return name != "A";
    });
    EXPECT_EQ(names, (std::vector<std::string>{"%D", "A"}));

    names.clear();
    forEachRoutine(m_store, "USER", "rINC", [&](const std::string& name, const Lines&) {
        names.push_back(name);
        return true;
    });
    EXPECT_TRUE(names.empty());
}

} // namespace oskra::server::test
