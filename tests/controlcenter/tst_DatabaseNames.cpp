// The database list of the tree: the server's comma text split and sorted without regard
// to case, and the database a connection's name selects.
#include "controlcenter/DatabaseNames.h"

#include <gtest/gtest.h>

using namespace oskra::controlcenter;

namespace {

using Names = std::vector<std::string>;

TEST(DatabaseNamesTest, SplitsAndSortsWithoutRegardToCase)
{
    const struct
    {
        std::string reply;
        Names names;
    } cases[] = {
        {"USER,%SYS,SAMPLES", {"%SYS", "SAMPLES", "USER"}},
        {"beta,Alpha,ALPHA2,alpha1", {"Alpha", "alpha1", "ALPHA2", "beta"}},
        {"\"MY DB\",A", {"A", "MY DB"}},
        {"ONE", {"ONE"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDatabaseNames(c.reply), c.names) << c.reply;
}

TEST(DatabaseNamesTest, FindsTheConnectionsDatabaseWithoutRegardToCase)
{
    const Names names{"%SYS", "SAMPLES", "USER"};
    EXPECT_EQ(findDatabase(names, "user"), 2);
    EXPECT_EQ(findDatabase(names, "%sys"), 0);
    EXPECT_EQ(findDatabase(names, "USERS"), -1);
    EXPECT_EQ(findDatabase(names, ""), -1);
    EXPECT_EQ(findDatabase({}, "USER"), -1);
}

} // namespace
