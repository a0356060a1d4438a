// The server configuration's rules without the dialog: what loading shows, that only
// marked controls are written and in which form, the cache size in megabytes, the flags'
// defaults and the collation choice.
#include "FakeConfigServer.h"
#include "controlcenter/config/ServerSettings.h"

#include <gtest/gtest.h>

using namespace oskra::controlcenter;

namespace {

const std::string Ini = std::string(FakeConfigServer::Dir) + "oskra.ini";

class ServerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test framework builds a new fixture for each test, so these values are stored again
        // every time and no mark or write carries over.
        server.set(Ini, "Telnet", "Port", "5023");
        server.set(Ini, "Server", "Locale", "enu8");
        // One and a half megabytes, so that the division by 1048576 has a remainder to drop.
        server.set(Ini, "Process", "DBCacheSize", "1572864");
        // The three files are stored out of order, and enu8x ahead of enu8. This shows that the
        // list is sorted and that Locale "enu8" is matched against the whole file name, not its
        // beginning.
        server.set("../nat/nat.ini", "CollationFiles", "rus8.col", "Russian");
        server.set("../nat/nat.ini", "CollationFiles", "enu8x.col", "English extended");
        server.set("../nat/nat.ini", "CollationFiles", "enu8.col", "English");
    }
    FakeConfigServer server;
    ServerSettings settings;
};

TEST_F(ServerSettingsTest, LoadingShowsStoredValuesAndTheDefaultsOfMissingKeys)
{
    settings.load(server);
    EXPECT_EQ(settings.path(), Ini);
    struct Case
    {
        const char* control;
        const char* shown;
    } cases[] = {
        {"edtTelnetPort", "5023"},
        {"edtDBCacheSize", "1"},             // 1572864 bytes, integer division
        {"cbTrapOnEof", "1"},                // missing means on
        {"cbNullSubscripts", "0"},           // missing means off
        {"cbOnHalt", "Nothing"},             // missing selects Nothing
        {"cbCollation", "enu8 ( English )"}, // not the one whose name starts with enu8
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings.value(c.control), c.shown) << c.control;
    // The entries drop the ".col" ending and put the description in parentheses; the same text is
    // the control's value.
    EXPECT_EQ(settings.collations(),
              (std::vector<std::string>{"enu8 ( English )", "enu8x ( English extended )",
                                        "rus8 ( Russian )"}));
    // Filling the controls from the server does not count as a change, or the next save would
    // write every default back.
    EXPECT_FALSE(settings.anyChanged());
}

TEST_F(ServerSettingsTest, OnHaltAndFlagsAreReadAsStored)
{
    struct Case
    {
        const char* stored;
        const char* onHalt;
        const char* trapOnEof;
    } cases[] = {
        {"ROLLBACK", "Rollback", "0"}, {"commit", "Commit", "1"}, {"other", "Nothing", "0"}};
    // The same settings object is loaded three times, so a load must replace what the last one
    // left: "other" has to bring back Nothing after Commit. Letter case in the stored word does
    // not matter.
    for (const Case& c : cases) {
        server.set(Ini, "Process", "OnHalt", c.stored);
        server.set(Ini, "Process", "TrapOnEof", c.trapOnEof);
        settings.load(server);
        EXPECT_EQ(settings.value("cbOnHalt"), c.onHalt) << c.stored;
        EXPECT_EQ(settings.value("cbTrapOnEof"), c.trapOnEof) << c.stored;
    }
}

TEST_F(ServerSettingsTest, NothingChangedWritesNothing)
{
    settings.load(server);
    // Having nothing to write counts as success.
    EXPECT_TRUE(settings.save(server));
    EXPECT_TRUE(server.writes.empty());
}

TEST_F(ServerSettingsTest, OnlyMarkedControlsAreWrittenInTheirStoredForm)
{
    settings.load(server);
    settings.setValue("edtTelnetPort", "6023");
    EXPECT_TRUE(settings.save(server));
    EXPECT_EQ(server.writes, std::vector<std::string>{"Telnet/Port=6023"});
    // A successful write clears the mark, which is why the port is missing from the second save
    // below.
    EXPECT_FALSE(settings.anyChanged());

    server.writes.clear();
    settings.setValue("cbOnHalt", "Rollback");
    // This is the value already shown, yet it is written: setting a control marks it without
    // comparing. The stored 1572864 thereby becomes 1048576.
    settings.setValue("edtDBCacheSize", "1");
    settings.setValue("cbCollation", "rus8 ( Russian )");
    settings.setValue("cbNullSubscripts", "1");
    settings.setValue("edtInstallName", "OTHER"); // read-only: never written
    EXPECT_TRUE(settings.save(server));
    // The writes come in the settings' own order, not in the order of the calls above. The
    // collation is cut back to its file name, and the OnHalt word is stored in lower case.
    EXPECT_EQ(server.writes,
              (std::vector<std::string>{"Server/Locale=rus8", "Process/NullSubscripts=1",
                                        "Process/DBCacheSize=1048576", "Process/OnHalt=rollback"}));
}

TEST_F(ServerSettingsTest, ACacheSizeBeyondThe32BitCountIsRefusedAndStaysMarked)
{
    settings.load(server);
    settings.setValue("edtDBCacheSize", "2048");
    settings.setValue("edtFrameCount", "500");
    // 2048 megabytes are 2147483648 bytes, one more than a signed 32-bit number holds; 2047
    // megabytes are 2146435072 and still fit.
    EXPECT_FALSE(ServerSettings::cacheSizeProblem("2048").empty());
    EXPECT_TRUE(ServerSettings::cacheSizeProblem("2047").empty());
    // The refused size makes the save return false but does not stop it: the frame count is still
    // written and loses its mark, while the size keeps its own.
    EXPECT_FALSE(settings.save(server));
    EXPECT_EQ(server.writes, std::vector<std::string>{"Process/FrameCount=500"});
    EXPECT_TRUE(settings.isChanged("edtDBCacheSize"));
    EXPECT_FALSE(settings.isChanged("edtFrameCount"));
}

TEST(LeadingInteger, ReadsTheNumberAtTheStart)
{
    struct Case
    {
        const char* text;
        long long value;
    } cases[] = {{"12", 12}, {"  -7x", -7}, {"+3", 3}, {"x1", 0}, {"", 0}, {"1.5", 1}};
    // Leading blanks and one sign are accepted, reading stops at the first character that is not a
    // digit, and text without a leading number gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(leadingInteger(c.text), c.value) << c.text;
}

} // namespace
