// Tests of the shared settings store: readers fall back to their defaults, writers create
// keys, subkeys list and delete as registry keys would, and what one store object writes
// another (a second program) reads.
#include "platform/Settings.h"

#include "tests/harness/IsolatedSettings.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace oskra::platform;

// GoogleTest builds a new fixture object for each test, so each one gets its own IsolatedSettings,
// alive until the test body has ended.
class SettingsTest : public ::testing::Test
{
protected:
    IsolatedSettings m_store;
};

TEST_F(SettingsTest, MissingKeyAndValuesGiveTheDefaults)
{
    const SettingsKey key(QStringLiteral("RouEditor"));
    // Making a SettingsKey object does not create the key; the tests below show that writing does.
    EXPECT_FALSE(key.exists());
    EXPECT_EQ(key.readString(QStringLiteral("FontName"), QStringLiteral("Courier New")),
              QStringLiteral("Courier New"));
    EXPECT_EQ(key.readInteger(QStringLiteral("TabSize"), 2), 2);
    EXPECT_TRUE(key.readBool(QStringLiteral("AutoIndent"), true));
    EXPECT_EQ(key.readStringList(QStringLiteral("History"), {QStringLiteral("x")}),
              QStringList{QStringLiteral("x")});
    EXPECT_TRUE(key.subKeys().isEmpty());
}

TEST_F(SettingsTest, WritersCreateTheKeyAndValuesReadBack)
{
    SettingsKey key(QStringLiteral("RouEditor/OpenSave"));
    // Comma, "=" and ";" can have a meaning of their own in a settings file, so the text must come
    // back as one unbroken string.
    key.writeString(QStringLiteral("Name"), QStringLiteral("A value, with = and ; signs"));
    key.writeInteger(QStringLiteral("Count"), -42);
    key.writeBool(QStringLiteral("Flag"), false);
    // The comma inside "a,b" must not split the entry, and the empty entry at the end must not be
    // lost: three go in and three come out.
    key.writeStringList(QStringLiteral("Items"),
                        {QStringLiteral("ABC"), QStringLiteral("a,b"), QString()});

    // A fresh object, as another program would open it.
    const SettingsKey again(QStringLiteral("RouEditor/OpenSave"));
    EXPECT_TRUE(again.exists());
    // Only the subkey was written to, yet its parent now exists too.
    EXPECT_TRUE(SettingsKey(QStringLiteral("RouEditor")).exists());
    EXPECT_EQ(again.readString(QStringLiteral("Name")),
              QStringLiteral("A value, with = and ; signs"));
    // The defaults here differ from the stored values (0 against -42, true against false), so a
    // reader that fell back to its default would fail.
    EXPECT_EQ(again.readInteger(QStringLiteral("Count"), 0), -42);
    EXPECT_FALSE(again.readBool(QStringLiteral("Flag"), true));
    EXPECT_EQ(again.readStringList(QStringLiteral("Items")),
              (QStringList{QStringLiteral("ABC"), QStringLiteral("a,b"), QString()}));
    // The subkey is listed by its own name, not by its path from the root.
    EXPECT_EQ(SettingsKey(QStringLiteral("RouEditor")).subKeys(),
              QStringList{QStringLiteral("OpenSave")});
}

TEST_F(SettingsTest, ListsOfZeroAndOneEntryKeepTheirShape)
{
    SettingsKey key(QStringLiteral("K"));
    // These are the two shapes easily mistaken in storage: a list of one for a plain string, and
    // an empty list for a missing value.
    key.writeStringList(QStringLiteral("One"), {QStringLiteral("only")});
    key.writeStringList(QStringLiteral("None"), {});
    EXPECT_EQ(key.readStringList(QStringLiteral("One")), QStringList{QStringLiteral("only")});
    EXPECT_TRUE(key.readStringList(QStringLiteral("None")).isEmpty());
}

TEST_F(SettingsTest, ValueOfTheWrongTypeIsAnError)
{
    SettingsKey key(QStringLiteral("RouEditor"));
    key.writeString(QStringLiteral("TabSize"), QStringLiteral("wide"));
    // The default covers a missing value only; one that is there but cannot be read as the wanted
    // type throws.
    EXPECT_THROW(key.readInteger(QStringLiteral("TabSize"), 2), ESettingsError);
    EXPECT_THROW(key.readBool(QStringLiteral("TabSize"), true), ESettingsError);
    // The text "1" counts as true, so a flag need not have been written by writeBool.
    key.writeString(QStringLiteral("Flag"), QStringLiteral("1"));
    EXPECT_TRUE(key.readBool(QStringLiteral("Flag"), false));
    // The forgiving reader gives the default for a damaged value and for none.
    EXPECT_EQ(key.readIntegerOr(QStringLiteral("TabSize"), 2), 2);
    EXPECT_EQ(key.readIntegerOr(QStringLiteral("Missing"), 3), 3);
    key.writeInteger(QStringLiteral("Count"), -42);
    EXPECT_EQ(key.readIntegerOr(QStringLiteral("Count"), 0), -42);
}

TEST_F(SettingsTest, SubkeyNamesKeepSpacesCaseAndPunctuation)
{
    // LOCAL and local differ by case alone and must remain two keys. None of the names holds a
    // "/", which separates the levels of a path.
    const QStringList names = {QStringLiteral("My server #1"), QStringLiteral("LOCAL"),
                               QStringLiteral("local"), QStringLiteral("a=b;c,d")};
    for (const QString& name : names)
        SettingsKey(QStringLiteral("Connections"))
            .subKey(name)
            .writeString(QStringLiteral("Host"), name + QStringLiteral("-host"));

    QStringList listed = SettingsKey(QStringLiteral("Connections")).subKeys();
    // Both lists are sorted, so the check does not depend on the order in which subKeys returns
    // the names.
    listed.sort();
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(listed, expected);
    // The values were written through subKey and are read through a joined path, which must lead
    // to the same key.
    for (const QString& name : names)
        EXPECT_EQ(
            SettingsKey(QStringLiteral("Connections/") + name).readString(QStringLiteral("Host")),
            name + QStringLiteral("-host"));
}

TEST_F(SettingsTest, DeleteKeyRemovesItsSubtreeOnly)
{
    SettingsKey(QStringLiteral("Connections/A/Deep")).writeString(QStringLiteral("X"), "1");
    SettingsKey(QStringLiteral("Connections/A")).writeString(QStringLiteral("Host"), "h");
    // AB begins with the same letters as A but is its sibling. Deleting whatever starts with
    // "Connections/A" would take it along, so the match must end at a "/".
    SettingsKey(QStringLiteral("Connections/AB")).writeString(QStringLiteral("Host"), "h");

    SettingsKey(QStringLiteral("Connections/A")).deleteKey();
    EXPECT_FALSE(SettingsKey(QStringLiteral("Connections/A")).exists());
    EXPECT_FALSE(SettingsKey(QStringLiteral("Connections/A/Deep")).exists());
    EXPECT_TRUE(SettingsKey(QStringLiteral("Connections/AB")).exists());

    // Deleting what is not there is quiet; the root key never wipes the store.
    SettingsKey(QStringLiteral("Connections/none")).deleteKey();
    // An empty path names the root. The check after it needs AB still present to show that the
    // call left the store alone.
    SettingsKey(QString()).deleteKey();
    EXPECT_TRUE(SettingsKey(QStringLiteral("Connections/AB")).exists());
}

TEST_F(SettingsTest, StoreIsOneFileOfTheSharedOrganisation)
{
    // The key object is a temporary that is gone at the end of this statement, and the file must
    // be on disk by then. Its path is the store's folder, then the organisation's folder, then one
    // file for all keys.
    SettingsKey(QStringLiteral("ControlCenter")).writeInteger(QStringLiteral("Width"), 800);
    EXPECT_TRUE(QFile::exists(m_store.folder() + QStringLiteral("/Talvik/Oskra.conf")));
}
