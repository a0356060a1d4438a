// Tests of the connection store: all four values are written (empty ones too), a value
// missing from a key leaves its field alone, the list follows the keys, and names that
// cannot be one key of their own are refused.
#include "savedconnections/ConnectionStore.h"

#include "platform/Settings.h"
#include "tests/harness/IsolatedSettings.h"

#include <gtest/gtest.h>

using namespace oskra::platform;
using namespace oskra::savedconnections;

// GoogleTest builds a new fixture object for each test, so m_store is set up again before every
// body. The tests that compare the whole name list depend on finding no connection left by another
// test.
class ConnectionStoreTest : public ::testing::Test
{
protected:
    IsolatedSettings m_store;
};

TEST_F(ConnectionStoreTest, EmptyStoreListsNothing)
{
    EXPECT_TRUE(listConnectionNames().isEmpty());
    EXPECT_TRUE(loadAllConnections().isEmpty());
}

TEST_F(ConnectionStoreTest, SaveWritesAllFourValuesAndLoadReadsThemBack)
{
    saveConnection({"Local", "", "127.0.0.1", "5000", "USER"});
    const SettingsKey key(QStringLiteral("Connections/Local"));
    EXPECT_EQ(key.valueNames().size(), 4);
    EXPECT_TRUE(key.hasValue(QStringLiteral("Host"))); // written although empty
    EXPECT_EQ(key.readString(QStringLiteral("Address")), QStringLiteral("127.0.0.1"));

    TConnection loaded;
    loadConnection(QStringLiteral("Local"), loaded);
    // The expected Name is empty although "Local" was asked for: loadConnection fills the four
    // stored fields and leaves Name to the caller.
    EXPECT_EQ(loaded, (TConnection{"", "", "127.0.0.1", "5000", "USER"}));

    // Saving again overwrites every value, an emptied one included.
    saveConnection({"Local", "db.example", "", "6000", "%SYS"});
    loadConnection(QStringLiteral("Local"), loaded);
    EXPECT_EQ(loaded, (TConnection{"", "db.example", "", "6000", "%SYS"}));
}

TEST_F(ConnectionStoreTest, MissingValueLeavesTheFieldAndMissingKeyTheRecord)
{
    // The key is written directly because saveConnection writes all four values and could not
    // produce a connection without Port and Address.
    SettingsKey key(QStringLiteral("Connections/NoPort"));
    key.writeString(QStringLiteral("Host"), QStringLiteral("h"));
    key.writeString(QStringLiteral("Database"), QStringLiteral("USER"));

    TConnection loaded{"", "", "", "", ""};
    loadConnection(QStringLiteral("NoPort"), loaded);
    EXPECT_EQ(loaded.Port, QString());
    EXPECT_EQ(loaded.Host, QStringLiteral("h"));

    TConnection kept{"n", "h", "a", "1", "d"};
    loadConnection(QStringLiteral("NoPort"), kept);
    EXPECT_EQ(kept.Port, QStringLiteral("1"));
    EXPECT_EQ(kept.Address, QStringLiteral("a"));
    // A missing key changes nothing. The "USER" expected below came from the NoPort load, which
    // replaced "d"; the other fields keep their starting values.
    loadConnection(QStringLiteral("Nowhere"), kept);
    EXPECT_EQ(kept, (TConnection{"n", "h", "a", "1", "USER"}));

    // Here Name is filled in from the key name, unlike with loadConnection. The size of 1 also
    // shows that loading "Nowhere" did not create a key.
    const QList<TConnection> all = loadAllConnections();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.at(0), (TConnection{"NoPort", "h", "", "", "USER"}));
}

TEST_F(ConnectionStoreTest, DeleteRemovesOnlyThatConnection)
{
    saveConnection({"A", "h", "", "5000", "USER"});
    // "AB" starts with "A", so a deletion that matched by prefix would take it away too.
    saveConnection({"AB", "h", "", "5000", "USER"});
    deleteConnection(QStringLiteral("A"));
    deleteConnection(QStringLiteral("missing"));
    deleteConnection(QString()); // never the whole list
    EXPECT_EQ(listConnectionNames(), QStringList{QStringLiteral("AB")});
}

TEST_F(ConnectionStoreTest, NamesThatCannotBeAKeyAreNeverStored)
{
    const QString longest(MaxConnectionNameLength, QLatin1Char('x'));
    saveConnection({longest, "h", "", "", ""});
    for (const QString& bad :
         {QString(), longest + QLatin1Char('x'), QStringLiteral("a/b"), QStringLiteral("a\\b")})
        saveConnection({bad, "h", "", "", ""});
    EXPECT_EQ(listConnectionNames(), QStringList{longest});
    // Taken as a path, "a/b" would have created a key "a" with "b" below it, so the parent key is
    // checked as well as the list.
    EXPECT_FALSE(SettingsKey(QStringLiteral("Connections/a")).exists());
}

TEST(ConnectionRules, NameProblems)
{
    struct Case
    {
        QString name;
        bool refused;
    };
    const QString longest(MaxConnectionNameLength, QLatin1Char('n'));
    const Case cases[] = {
        {QStringLiteral("Local"), false},
        {QStringLiteral(" spaced name #1; x=y "), false},
        {longest, false},
        {QString(), true},
        {longest + QLatin1Char('n'), true},
        {QStringLiteral("prod/eu"), true},
        {QStringLiteral("prod\\eu"), true},
    };
    // connectionNameProblem returns a text, and an empty text means the name can be stored; the
    // negation turns that into the refused flag.
    for (const Case& c : cases)
        EXPECT_EQ(!connectionNameProblem(c.name).isEmpty(), c.refused) << c.name.toStdString();
}

TEST(ConnectionRules, ServerColumnFallsBackToTheAddress)
{
    EXPECT_EQ(connectionServerText({"n", "host", "10.0.0.1", "", ""}), QStringLiteral("host"));
    EXPECT_EQ(connectionServerText({"n", "", "10.0.0.1", "", ""}), QStringLiteral("10.0.0.1"));
}

TEST_F(ConnectionStoreTest, NamesWithSpacesAndPunctuationRoundTrip)
{
    // "%41" would come back as "A" if percent escapes were decoded without the percent sign having
    // been escaped on writing.
    for (const QString& name :
         {QStringLiteral(" leading and trailing "), QStringLiteral("#hash;semi=eq,comma"),
          QStringLiteral("Kr\u00e4mer \u00a7 %41")}) {
        saveConnection({name, "h", "", "1", "USER"});
        // Names from earlier rounds stay stored, so the list is searched for the name and not
        // compared as a whole.
        EXPECT_TRUE(listConnectionNames().contains(name)) << name.toStdString();
        TConnection loaded;
        loadConnection(name, loaded);
        EXPECT_EQ(loaded.Port, QStringLiteral("1")) << name.toStdString();
    }
}
