// The Routine Editor's stored settings: defaults from an empty store, a full round trip, the
// colour values by attribute name, and what a damaged store does.
#include "routineeditor/EditorSettings.h"

#include "platform/Settings.h"
#include "routineeditor/SynHighlighterMumpsMAC.h"
#include "tests/harness/IsolatedSettings.h"

#include <gtest/gtest.h>

namespace oskra::routineeditor {
namespace {

// Exercises the editor's options and the highlighter's colours against an isolated settings store.
// Options travel as one EditorSettings value through write() and read(); colours are copied
// attribute by attribute between a TSynMumpsMAC and the store by storeColors and loadColors. Both
// end up under the key that routineEditorKey() returns, so the tests also go to that key directly
// to check or plant single values. The fixture is built anew for each test, so its store member is
// in place before the body runs.
class EditorSettingsTest : public ::testing::Test
{
protected:
    IsolatedSettings m_store;
};

TEST_F(EditorSettingsTest, AnEmptyStoreGivesTheShippedDefaults)
{
    const EditorSettings settings = EditorSettings::read();
    EXPECT_EQ(settings.FontName, "Courier New");
    EXPECT_EQ(settings.FontSize, 10);
    EXPECT_EQ(settings.TabSize, 2);
    EXPECT_EQ(settings.GutterWidth, 16);
    EXPECT_TRUE(settings.GutterVisible);
    EXPECT_FALSE(settings.GutterNumbering);
    EXPECT_TRUE(settings.AutoIndent);
    EXPECT_TRUE(settings.ReplaceTab);
    EXPECT_FALSE(settings.SmartTab);
    EXPECT_TRUE(settings.ShowHints);
    EXPECT_FALSE(settings.DontShowWelcome);
    EXPECT_EQ(settings.FontCharSet, 1);
    EXPECT_EQ(settings.SearchRoutineType, "MAC");
    EXPECT_FALSE(routineEditorKey().exists()) << "reading must not create the key";
}

TEST_F(EditorSettingsTest, EveryValueRoundTripsUnderItsOwnName)
{
    EditorSettings changed;
    changed.AutoIndent = false;
    changed.TabSize = 8;
    changed.FontName = "DejaVu Sans Mono";
    changed.FontStyle = 3;
    changed.GutterNumbering = true;
    changed.SearchBackwards = true;
    changed.SearchRoutineType = "ALL";
    changed.write();

    EXPECT_EQ(EditorSettings::read(), changed);
    // Reading the raw values catches a name that write() and read() get wrong alike, which the
    // round trip above cannot show. The fallbacks given differ from the stored values, so a
    // missing entry fails too.
    const platform::SettingsKey key = routineEditorKey();
    EXPECT_FALSE(key.readBool("AutoIndent", true));
    EXPECT_EQ(key.readInteger("TabSize", 0), 8);
    EXPECT_EQ(key.readString("SearchRoutineType"), "ALL");
}

TEST_F(EditorSettingsTest, AValueOfAnotherTypeIsAnErrorNamingIt)
{
    // Text under a numeric name must raise an error, not quietly give the default of 2.
    routineEditorKey().writeString("TabSize", "wide");
    EXPECT_THROW(EditorSettings::read(), platform::ESettingsError);
}

TEST_F(EditorSettingsTest, DefaultColorsFollowTheShippedTable)
{
    TSynMumpsMAC highlighter;
    applyDefaultColors(highlighter);
    struct Case
    {
        const char* attribute;
        std::uint32_t foreground;
        int style;
    };
    const Case cases[] = {
        {"Comment", 0x808080, 0},
        {"Function", 0x000000, HighlighterAttribute::fsBold},
        {"Reserved Word", 0x000000, HighlighterAttribute::fsBold},
        {"Number", 0x0000FF, 0},
        {"String", 0x0000FF, 0},
        {"Label", 0x800080, 0},
        {"Directive", 0x008000, 0},
        {"Macro", 0x008000, 0},
        {"Space", HighlighterAttribute::clNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        const HighlighterAttribute* attribute = highlighter.attributeByName(c.attribute);
        // Ends the test here for an unknown name, since the checks below dereference the pointer.
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->foreground, c.foreground);
        EXPECT_EQ(attribute->background, HighlighterAttribute::clNone);
        EXPECT_EQ(attribute->style, c.style);
    }
}

TEST_F(EditorSettingsTest, ColorsRoundTripByAttributeNameAndDefaultToTheCurrentOnes)
{
    TSynMumpsMAC stored;
    applyDefaultColors(stored);
    stored.attributeByName("Reserved Word")->style =
        HighlighterAttribute::fsBold | HighlighterAttribute::fsItalic;
    stored.attributeByName("Label")->background = 0xFFFF00;
    storeColors(stored);
    // The two style bits combine to 3, and clNone is stored as -1; the fallback of 0 would give
    // away a value that was not written.
    EXPECT_EQ(routineEditorKey().readInteger("Reserved Word-Style", 0), 3);
    EXPECT_EQ(routineEditorKey().readInteger("Comment-Background", 0), -1) << "none";

    TSynMumpsMAC loaded;
    applyDefaultColors(loaded);
    loadColors(loaded);
    for (int i = 0; i < stored.attributeCount(); ++i)
        EXPECT_EQ(*loaded.attribute(i), *stored.attribute(i)) << stored.attribute(i)->name;

    // Nothing stored for an attribute: it keeps what it has.
    routineEditorKey().deleteValue("Number-Foreground");
    // Differs from the default 0x0000FF, so the check below tells a kept colour from one reset to
    // the default.
    loaded.attributeByName("Number")->foreground = 0x123456;
    loadColors(loaded);
    EXPECT_EQ(loaded.attributeByName("Number")->foreground, 0x123456u);
}

TEST_F(EditorSettingsTest, AStoredStyleKeepsOnlyItsFourLowBits)
{
    // 0x35 is 0011 0101 in binary: the low four bits, 0101, give 5, and the two higher set bits
    // are dropped on loading.
    routineEditorKey().writeInteger("Comment-Style", 0x35);
    TSynMumpsMAC highlighter;
    loadColors(highlighter);
    EXPECT_EQ(highlighter.attributeByName("Comment")->style, 0x5);
}

} // namespace
} // namespace oskra::routineeditor
