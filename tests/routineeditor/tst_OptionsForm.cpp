// The Options dialog: the crossing between its values and the stored settings (gutter
// width as typed, the welcome box, every value it owns), what it shows from an empty store,
// and the dialog driven as a user would: OK stores every change and the colours (a style of
// bold and italic as 3), Cancel changes nothing, and the colour page edits the sample live.
#include "routineeditor/options/OptionsForm.h"

#include "platform/ColorComboBox.h"
#include "routineeditor/EditorSettings.h"
#include "routineeditor/MumpsLexer.h"
#include "routineeditor/SynHighlighterMumpsMAC.h"
#include "routineeditor/options/AttributeColors.h"
#include "routineeditor/options/FontChoice.h"
#include "routineeditor/options/OptionsValues.h"
#include "tests/harness/IsolatedSettings.h"
#include "tests/harness/ModalScript.h"
#include "tests/harness/WidgetFinder.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace oskra::routineeditor {
namespace {

// Checks the dialog in three layers. Plain conversions between EditorSettings, EditorOptionsValues
// and QFont are tested with no window at all. Then a form is loaded directly, and its colour
// controls must reach its own sample highlighter while the one passed in stays as it was. Last,
// runOptionsDialog is run with a ModalScript that edits and then accepts or cancels, and the
// outcome is compared in the caller's settings, the caller's highlighter and the settings store.
TEST(OptionsValues, AGutterWidthIsTheLeadingNumberOfItsText)
{
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "24px" gives 24. Text without a leading number gives 0, and so does a negative one.
    const struct
    {
        const char* text;
        int width;
    } cases[] = {{"16", 16}, {"24px", 24}, {"  7", 7}, {"abc", 0}, {"", 0}, {"-5", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(gutterWidthFromText(QString::fromLatin1(c.text)), c.width) << c.text;
}

TEST(OptionsValues, ThePageValuesCarryEverySettingTheDialogOwnsAndNothingElse)
{
    // The values differ from those an empty store gives, such as tab size 2 and gutter width 16,
    // so a field lost on the way shows up in the comparison.
    EditorSettings original;
    original.AutoIndent = false;
    original.SmartTab = true;
    original.TabSize = 8;
    original.FontName = "Liberation Mono";
    original.FontSize = 12;
    original.FontStyle = 4;
    original.FontCharSet = 204;
    original.GutterVisible = false;
    original.GutterWidth = 30;
    original.GutterNumbering = true;
    original.CompileOnSave = true;
    original.ShowDateTime = true;
    original.DontShowWelcome = true;
    const EditorOptionsValues values = optionsFromSettings(original);
    EXPECT_FALSE(values.showWelcome) << "the box is the inverse of DontShowWelcome";
    EXPECT_EQ(values.gutterWidthText, "30");

    EditorSettings taken;
    taken.SearchBackwards = true; // not the dialog's: must stay
    taken.ShowHints = false;
    takeOverOptions(values, taken);
    // What is expected is the source plus the two foreign fields set above; comparing whole
    // structs also catches a field changed by mistake.
    EditorSettings expected = original;
    expected.SearchBackwards = true;
    expected.ShowHints = false;
    EXPECT_EQ(taken, expected);
}

TEST(OptionsValues, FontStyleBitsRoundTrip)
{
    // Four flags give 16 combinations, from 0 to 15; bold and italic together are 3.
    for (int bits = 0; bits < 16; ++bits)
        EXPECT_EQ(fontStyleBits(fontFromOptions("Liberation Mono", 10, bits)), bits) << bits;
}

// Gives each test its own settings store and a highlighter in the shipped colours, which plays the
// part of the one the main window hands to the dialog.
class OptionsFormTest : public ::testing::Test
{
protected:
    // The expected colours below, such as 0x808080 for comments, come from this call.
    OptionsFormTest() { applyDefaultColors(m_highlighter); }

    IsolatedSettings m_store;
    TSynMumpsMAC m_highlighter; // the main window's default highlighter
};

TEST_F(OptionsFormTest, FromAnEmptyStoreTheDialogShowsTheShippedDefaults)
{
    TOptionsForm form;
    form.loadFrom(EditorSettings::read(), m_highlighter);
    form.show();

    EXPECT_EQ(form.windowTitle(), "Options");
    EXPECT_EQ(form.size(), QSize(458, 435));
    EXPECT_EQ(findWidget<QTabWidget>(&form, "PageControl")->currentIndex(), 0);
    EXPECT_EQ(findWidget<QLabel>(&form, "FontPanel")->text(), "Courier New 10");
    EXPECT_EQ(findWidget<QSpinBox>(&form, "edTabSize")->value(), 2);
    // Compared as text because the width is kept as typed and turned into a number later.
    EXPECT_EQ(findWidget<QSpinBox>(&form, "edGutterWidth")->text(), "16");
    const struct
    {
        const char* name;
        bool checked;
    } boxes[] = {{"cbAutoIndent", true},    {"cbSmartTab", false},    {"cbReplaceTabs", true},
                 {"cbGutterVisible", true}, {"cbLineNumbers", false}, {"cbCompileOnSave", false},
                 {"cbShowDateTime", false}, {"cbShowWelcome", true}};
    for (const auto& box : boxes)
        EXPECT_EQ(findWidget<QCheckBox>(&form, box.name)->isChecked(), box.checked) << box.name;

    // The elements of the sample highlighter in attribute order, the first one shown.
    auto* select = findWidget<QComboBox>(&form, "cbxAttrSelect");
    // Must hold before the loop, which uses one index for both the list and the highlighter's
    // attributes.
    ASSERT_EQ(select->count(), form.sampleHighlighter().attributeCount());
    for (int i = 0; i < select->count(); ++i)
        EXPECT_EQ(select->itemText(i).toStdString(), form.sampleHighlighter().attribute(i)->name);
    EXPECT_EQ(select->count(), 13);
    EXPECT_EQ(select->currentIndex(), 0);
    // The controls are compared with the view of the first attribute rather than with fixed
    // colours, so this part holds for whatever that attribute's defaults are.
    const AttributeView first = viewOfAttribute(*form.sampleHighlighter().attribute(0));
    EXPECT_EQ(findWidget<platform::ColorComboBox>(&form, "cbxAttrForeground")->color(),
              first.foreground);
    EXPECT_EQ(findWidget<QCheckBox>(&form, "cbBold")->isChecked(), first.bold);

    // The sample holds the eight lines, read-only.
    auto* sample = findWidget<QsciScintilla>(&form, "SynEdit");
    EXPECT_TRUE(sample->isReadOnly());
    EXPECT_EQ(sample->lines(), 8);
    // QScintilla returns a line with its line feed; the last line has none.
    EXPECT_EQ(sample->text(0), "#define AA 789\n");
    EXPECT_EQ(sample->text(7), " q");
}

TEST_F(OptionsFormTest, TheColourPageEditsTheSampleAttributeAndRepaintsTheSample)
{
    TOptionsForm form;
    form.loadFrom(EditorSettings::read(), m_highlighter);
    form.show();
    auto* select = findWidget<QComboBox>(&form, "cbxAttrSelect");
    auto* foreground = findWidget<platform::ColorComboBox>(&form, "cbxAttrForeground");
    auto* background = findWidget<platform::ColorComboBox>(&form, "cbxAttrBackground");
    auto* foregroundDefault = findWidget<QCheckBox>(&form, "cbForegroundDefault");
    auto* backgroundDefault = findWidget<QCheckBox>(&form, "cbBackgroundDefault");
    // The adapter is taken from the sample editor itself, so the checks on it show what the sample
    // is drawn with.
    auto* lexer = qobject_cast<MumpsLexer*>(findWidget<QsciScintilla>(&form, "SynEdit")->lexer());
    ASSERT_NE(lexer, nullptr);
    // References to the live attributes of the sample: each later read sees what the last click
    // did, with no need to fetch them again.
    const HighlighterAttribute& comment = *form.sampleHighlighter().attributeByName("Comment");
    const HighlighterAttribute& space = *form.sampleHighlighter().attributeByName("Space");

    // An attribute without colours of its own shows both "Default" boxes checked.
    select->setCurrentText("Space");
    EXPECT_TRUE(foregroundDefault->isChecked());
    EXPECT_TRUE(backgroundDefault->isChecked());
    EXPECT_FALSE(foreground->color().isValid());

    select->setCurrentText("Comment");
    EXPECT_FALSE(foregroundDefault->isChecked());
    EXPECT_EQ(foreground->color(), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(backgroundDefault->isChecked());

    // Setting the colour in the box is enough; the attribute and the sample's lexer follow at
    // once, without an Apply step.
    foreground->setColor(QColor(Qt::red));
    EXPECT_EQ(comment.foreground, 0xFF0000u);
    EXPECT_EQ(lexer->color(lexer->styleOf(&comment)), QColor(Qt::red)) << "sample repainted";
    // Checking "Default" removes the attribute's own colour, and the box goes empty.
    foregroundDefault->click();
    EXPECT_EQ(comment.foreground, HighlighterAttribute::clNone);
    EXPECT_FALSE(foreground->color().isValid());
    foregroundDefault->click();
    EXPECT_EQ(comment.foreground, fromBoxColor(lexer->defaultColor()))
        << "unchecked, the attribute takes the colour the default showed";

    // Choosing a colour also unchecks the "Default" box, which was checked until now.
    background->setColor(QColor(Qt::yellow));
    EXPECT_EQ(comment.background, 0xFFFF00u);
    EXPECT_FALSE(backgroundDefault->isChecked());
    EXPECT_EQ(lexer->paper(lexer->styleOf(&comment)), QColor(Qt::yellow));

    findWidget<QCheckBox>(&form, "cbBold")->click();
    findWidget<QCheckBox>(&form, "cbUnderline")->click();
    EXPECT_EQ(comment.style, HighlighterAttribute::fsBold | HighlighterAttribute::fsUnderline);
    EXPECT_TRUE(lexer->font(lexer->styleOf(&comment)).bold());
    EXPECT_TRUE(lexer->font(lexer->styleOf(&comment)).underline());

    // Choosing another element shows it, and leaves the edited one as it is.
    select->setCurrentText("Space");
    EXPECT_FALSE(findWidget<QCheckBox>(&form, "cbBold")->isChecked());
    EXPECT_EQ(space.style, 0);
    EXPECT_EQ(comment.background, 0xFFFF00u);
    // The main window's highlighter is not touched before OK.
    EXPECT_EQ(m_highlighter.attributeByName("Comment")->foreground, 0x808080u);
}

// Changes every kind of value on both pages, the font through the font dialog.
void changeEverything(QDialog* dialog)
{
    auto* select = findWidget<QComboBox>(dialog, "cbxAttrSelect");
    // The element is selected first because the style and colour controls act on the selected one.
    // This word is already bold, so adding italic makes the style 3.
    select->setCurrentText("Reserved Word");
    findWidget<QCheckBox>(dialog, "cbItalic")->click();
    select->setCurrentText("Label");
    findWidget<platform::ColorComboBox>(dialog, "cbxAttrForeground")->setColor(Qt::red);
    findWidget<platform::ColorComboBox>(dialog, "cbxAttrBackground")->setColor(Qt::yellow);

    // The gutter box and the font button get real key and mouse events, so their page has to be in
    // front.
    findWidget<QTabWidget>(dialog, "PageControl")->setCurrentIndex(1);
    // A click inverts the box, so the results depend on the starting state: from an empty store
    // AutoIndent goes from true to false and SmartTab from false to true.
    findWidget<QCheckBox>(dialog, "cbAutoIndent")->click();
    findWidget<QCheckBox>(dialog, "cbSmartTab")->click();
    findWidget<QCheckBox>(dialog, "cbLineNumbers")->click();
    findWidget<QCheckBox>(dialog, "cbShowWelcome")->click();
    findWidget<QCheckBox>(dialog, "cbCompileOnSave")->click();
    findWidget<QCheckBox>(dialog, "cbShowDateTime")->click();
    findWidget<QSpinBox>(dialog, "edTabSize")->setValue(4);
    // Typing goes to the line edit inside the spin box, because setValue could not enter a text
    // such as "wide".
    auto* gutterEdit = findWidget<QSpinBox>(dialog, "edGutterWidth")->findChild<QLineEdit*>();
    ASSERT_NE(gutterEdit, nullptr);
    gutterEdit->selectAll();
    QTest::keyClicks(gutterEdit, "wide");

    // A script of its own: the running step's timer does not fire again inside it.
    ModalScript fontScript;
    fontScript.expect("FontDialog", [](QDialog* fontDialog) {
        QFont font("Liberation Mono", 14);
        font.setUnderline(true);
        static_cast<QFontDialog*>(fontDialog)->setCurrentFont(font);
        fontDialog->accept();
    });
    // The click returns after the font dialog has closed, so its script must be armed before and
    // can be checked right after.
    QTest::mouseClick(findWidget<QPushButton>(dialog, "btnChangeFont"), Qt::LeftButton);
    EXPECT_EQ(fontScript.pending(), 0);
    EXPECT_EQ(findWidget<QLabel>(dialog, "FontPanel")->text(), "Liberation Mono 14");
}

TEST_F(OptionsFormTest, OkStoresEveryValueAndTheColours)
{
    EditorSettings settings = EditorSettings::read();
    ModalScript script;
    // Armed before the dialog is run, since runOptionsDialog returns only when the dialog has been
    // closed.
    script.expect("OptionsForm", [](QDialog* dialog) {
        changeEverything(dialog);
        QTest::mouseClick(findWidget<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    });
    ASSERT_TRUE(runOptionsDialog(nullptr, settings, m_highlighter));
    EXPECT_EQ(script.pending(), 0);

    const platform::SettingsKey key = routineEditorKey();
    EXPECT_EQ(key.readInteger("Reserved Word-Style", 0), 3) << "bold and italic";
    EXPECT_EQ(key.readInteger("Label-Foreground", 0), 0xFF0000);
    EXPECT_EQ(key.readInteger("Label-Background", 0), 0xFFFF00);
    EXPECT_EQ(key.readInteger("Comment-Foreground", 0), 0x808080) << "every attribute stored";
    // The fallback given to each read differs from the value expected, so a setting that was never
    // stored fails the check instead of passing by default.
    EXPECT_FALSE(key.readBool("AutoIndent", true));
    EXPECT_TRUE(key.readBool("SmartTab", false));
    // Not touched by the changes above, yet stored: OK writes the unchanged values as well.
    EXPECT_TRUE(key.readBool("ReplaceTab", false));
    EXPECT_EQ(key.readInteger("TabSize", 0), 4);
    EXPECT_EQ(key.readString("FontName"), "Liberation Mono");
    EXPECT_EQ(key.readInteger("FontSize", 0), 14);
    EXPECT_EQ(key.readInteger("FontStyle", 0), HighlighterAttribute::fsUnderline);
    EXPECT_EQ(key.readInteger("FontCharSet", 0), 1);
    // The fallback of -1 tells a stored 0 from no value at all.
    EXPECT_EQ(key.readInteger("GutterWidth", -1), 0) << "a width typed as text";
    EXPECT_TRUE(key.readBool("GutterVisible", false));
    EXPECT_TRUE(key.readBool("GutterNumbering", false));
    EXPECT_TRUE(key.readBool("DontShowWelcome", false));
    EXPECT_TRUE(key.readBool("CompileOnSave", false));
    EXPECT_TRUE(key.readBool("ShowDateTime", false));
    EXPECT_FALSE(key.hasValue("ShowHints")) << "not the dialog's to store";

    // The caller's settings and highlighter hold what was stored, and read back equal.
    EXPECT_EQ(EditorSettings::read(), settings);
    EXPECT_EQ(m_highlighter.attributeByName("Reserved Word")->style, 3);
    EXPECT_EQ(m_highlighter.attributeByName("Label")->foreground, 0xFF0000u);
    // A fresh scanner filled from the store must match the caller's highlighter attribute by
    // attribute, which covers the colours not checked by name.
    TSynMumpsMAC reloaded;
    loadColors(reloaded);
    for (int i = 0; i < reloaded.attributeCount(); ++i)
        EXPECT_EQ(*reloaded.attribute(i), *m_highlighter.attribute(i));
}

TEST_F(OptionsFormTest, CancelChangesNothing)
{
    EditorSettings settings = EditorSettings::read();
    // Copied before the run, because the dialog gets the settings by reference.
    const EditorSettings before = settings;
    ModalScript script;
    script.expect("OptionsForm", [](QDialog* dialog) {
        changeEverything(dialog);
        QTest::mouseClick(findWidget<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(runOptionsDialog(nullptr, settings, m_highlighter));
    EXPECT_EQ(settings, before);
    // The key itself must not exist: neither opening the dialog nor editing in it may write
    // anything.
    EXPECT_FALSE(routineEditorKey().exists()) << "nothing stored";
    // A second scanner in the default colours is the reference for the caller's highlighter, which
    // must not have picked up the edits.
    TSynMumpsMAC shipped;
    applyDefaultColors(shipped);
    for (int i = 0; i < shipped.attributeCount(); ++i)
        EXPECT_EQ(*m_highlighter.attribute(i), *shipped.attribute(i));
}

// The form shows the font as family and size alone, so the strike-out and the character set have
// to be carried through unseen when the font is not changed.
TEST_F(OptionsFormTest, OkWithoutChangesKeepsTheStoredFontStyleAndCharacterSet)
{
    EditorSettings settings = EditorSettings::read();
    settings.FontName = "Liberation Mono";
    settings.FontStyle = HighlighterAttribute::fsStrikeOut;
    settings.FontCharSet = 204;
    settings.GutterWidth = 40;
    const EditorSettings before = settings;
    ModalScript script;
    script.expect("OptionsForm", [](QDialog* dialog) {
        EXPECT_EQ(findWidget<QLabel>(dialog, "FontPanel")->text(), "Liberation Mono 10");
        // Accepts directly without touching a control, so a difference afterwards could come just
        // from loading and storing.
        dialog->accept();
    });
    ASSERT_TRUE(runOptionsDialog(nullptr, settings, m_highlighter));
    EXPECT_EQ(settings, before);
    EXPECT_EQ(routineEditorKey().readInteger("FontStyle", 0), HighlighterAttribute::fsStrikeOut);
    EXPECT_EQ(routineEditorKey().readInteger("FontCharSet", 0), 204);
    EXPECT_EQ(routineEditorKey().readInteger("GutterWidth", 0), 40);
}

TEST(FontChoice, TheFontDialogOffersFixedPitchFontsWithoutAStyleChoice)
{
    std::optional<QFont> chosen;
    ModalScript script;
    script.expect("FontDialog", [](QDialog* dialog) {
        auto* fontDialog = static_cast<QFontDialog*>(dialog);
        EXPECT_TRUE(fontDialog->testOption(QFontDialog::MonospacedFonts));
        // Counts the lists that are visible, because a hidden one is still found as a child: the
        // font dialog keeps its style list but does not show it.
        int visibleLists = 0;
        for (QWidget* child : dialog->findChildren<QAbstractItemView*>())
            visibleLists += child->isVisible() ? 1 : 0;
        EXPECT_EQ(visibleLists, 2) << "families and sizes, no styles";
        dialog->accept();
    });
    // A family that is not installed, as the shipped "Courier New" may be: the dialog starts
    // on the family drawn instead, in its plain style.
    chosen = chooseEditorFont(nullptr, QFont("Courier New", 11));
    // Without a chosen font the checks below would have nothing to read.
    ASSERT_TRUE(chosen.has_value());
    // QFontInfo names the family really used for drawing, so this holds whether or not "Courier
    // New" is installed.
    EXPECT_EQ(chosen->family(), QFontInfo(QFont("Courier New", 11)).family());
    EXPECT_EQ(chosen->pointSize(), 11);
    EXPECT_EQ(fontStyleBits(*chosen), 0);
}

} // namespace
} // namespace oskra::routineeditor
