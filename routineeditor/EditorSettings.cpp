// Value names and defaults of the Routine Editor's stored settings; see EditorSettings.h.
#include "routineeditor/EditorSettings.h"

#include "routineeditor/SynCustomHighlighter.h"

#include <cstdint>
#include <string_view>

namespace oskra::routineeditor {

namespace {

// Boolean values by name, bound to their member so read and write walk one table.
struct BoolValue
{
    const char* name;
    // A pointer to member holds no object, only which field is meant, so the table can be constant
    // and serve whichever EditorSettings instance is being read or written.
    bool EditorSettings::*member;
};

// read and write reach the boolean settings through this table alone. A bool added to
// EditorSettings without a row here keeps its initialiser on every read and is not stored.
// Renaming a string leaves values stored under the old name unread.
constexpr BoolValue kBoolValues[] = {
    {"AutoIndent", &EditorSettings::AutoIndent},
    {"SmartTab", &EditorSettings::SmartTab},
    {"ReplaceTab", &EditorSettings::ReplaceTab},
    {"GutterVisible", &EditorSettings::GutterVisible},
    {"GutterNumbering", &EditorSettings::GutterNumbering},
    {"ShowDateTime", &EditorSettings::ShowDateTime},
    {"CompileOnSave", &EditorSettings::CompileOnSave},
    {"DontShowWelcome", &EditorSettings::DontShowWelcome},
    {"ShowHints", &EditorSettings::ShowHints},
    {"ShowSpecialChars", &EditorSettings::ShowSpecialChars},
    {"SearchFromCursor", &EditorSettings::SearchFromCursor},
    {"SearchCaseSensitive", &EditorSettings::SearchCaseSensitive},
    {"SearchInSelectionOnly", &EditorSettings::SearchInSelectionOnly},
    {"SearchWholeWords", &EditorSettings::SearchWholeWords},
    {"SearchRegularExpression", &EditorSettings::SearchRegularExpression},
    {"SearchBackwards", &EditorSettings::SearchBackwards},
};

struct IntValue
{
    const char* name;
    int EditorSettings::*member;
};

// FontStyle travels as one integer of combined bits, so bold with italic is stored as 1 + 2 = 3.
constexpr IntValue kIntValues[] = {
    {"TabSize", &EditorSettings::TabSize},         {"FontSize", &EditorSettings::FontSize},
    {"FontStyle", &EditorSettings::FontStyle},     {"FontCharSet", &EditorSettings::FontCharSet},
    {"GutterWidth", &EditorSettings::GutterWidth},
};

struct StringValue
{
    const char* name;
    QString EditorSettings::*member;
};

const StringValue kStringValues[] = {
    {"FontName", &EditorSettings::FontName},
    {"SearchRoutineType", &EditorSettings::SearchRoutineType},
};

// Colours as 0xRRGGBB.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kGray = 0x808080;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kPurple = 0x800080;
constexpr std::uint32_t kGreen = 0x008000;

struct DefaultColor
{
    std::string_view attribute;
    std::uint32_t foreground;
    int style;
};

// Names are looked up with attributeByName, so they must be spelled as the highlighter spells
// them, blanks included. A style of 0 is plain text, and Space takes clNone because blanks have no
// ink to colour.
constexpr DefaultColor kDefaultColors[] = {
    {"Comment", kGray, 0},         {"Function", kBlack, HighlighterAttribute::fsBold},
    {"Identifier", kBlack, 0},     {"Reserved Word", kBlack, HighlighterAttribute::fsBold},
    {"Number", kBlue, 0},          {"Space", HighlighterAttribute::clNone, 0},
    {"String", kBlue, 0},          {"Symbol", kBlack, 0},
    {"Indirect", kBlack, 0},       {"Label", kPurple, 0},
    {"User Functions", kBlack, 0}, {"Directive", kGreen, 0},
    {"Macro", kGreen, 0},
};

// Colours are stored as integers: 0xRRGGBB, and "none" as the all-ones pattern (-1).
int storedColor(std::uint32_t color)
{
    // The cast keeps the bit pattern: purple, 0x800080, is stored as 8388736, and the all-ones
    // "none" as -1.
    return static_cast<int>(color);
}

std::uint32_t colorFromStored(int value)
{
    // Exact reverse of storedColor: -1 turns back into 0xFFFFFFFF, so "none" survives a store
    // followed by a load.
    return static_cast<std::uint32_t>(value);
}

// The attribute's name is part of the stored name: "Reserved Word" with "-Style" gives "Reserved
// Word-Style". loadColors and storeColors both build names here, which keeps them in step.
QString valueName(const HighlighterAttribute& attribute, const char* suffix)
{
    return QString::fromStdString(attribute.name) + suffix;
}

} // namespace

platform::SettingsKey routineEditorKey()
{
    return platform::SettingsKey("RouEditor");
}

platform::SettingsKey openSaveKey()
{
    return platform::SettingsKey("RouEditor/OpenSave");
}

EditorSettings EditorSettings::read(const platform::SettingsKey& key)
{
    // Starts from the member initialisers. Each loop passes the member's present value as the
    // default, so a missing value leaves that member as the struct declares it and no second list
    // of defaults is needed.
    EditorSettings settings;
    for (const BoolValue& value : kBoolValues)
        settings.*value.member = key.readBool(value.name, settings.*value.member);
    for (const IntValue& value : kIntValues)
        settings.*value.member = key.readInteger(value.name, settings.*value.member);
    for (const StringValue& value : kStringValues)
        settings.*value.member = key.readString(value.name, settings.*value.member);
    return settings;
}

void EditorSettings::write(platform::SettingsKey key) const
{
    // Walks the same three tables as read, so what is written here is found again under the same
    // names. Values still at their default are written too.
    for (const BoolValue& value : kBoolValues)
        key.writeBool(value.name, this->*value.member);
    for (const IntValue& value : kIntValues)
        key.writeInteger(value.name, this->*value.member);
    for (const StringValue& value : kStringValues)
        key.writeString(value.name, this->*value.member);
}

void applyDefaultColors(TSynCustomHighlighter& highlighter)
{
    // Sets all three parts of each attribute found, so earlier colours do not show through. Call
    // it before loadColors, which falls back on whatever the attributes hold at that moment; the
    // other order would overwrite the user's colours.
    for (const DefaultColor& color : kDefaultColors) {
        if (HighlighterAttribute* attribute = highlighter.attributeByName(color.attribute)) {
            attribute->foreground = color.foreground;
            attribute->background = HighlighterAttribute::clNone;
            attribute->style = color.style;
        }
    }
}

void loadColors(TSynCustomHighlighter& highlighter, const platform::SettingsKey& key)
{
    // The highlighter's own attribute list drives the loop, not kDefaultColors, so an attribute
    // without a row in that table is still loaded.
    for (int i = 0; i < highlighter.attributeCount(); ++i) {
        HighlighterAttribute& attribute = *highlighter.attribute(i);
        attribute.background = colorFromStored(key.readInteger(valueName(attribute, "-Background"),
                                                               storedColor(attribute.background)));
        attribute.foreground = colorFromStored(key.readInteger(valueName(attribute, "-Foreground"),
                                                               storedColor(attribute.foreground)));
        // The mask drops bits that stand for no font style: a stored 19 (binary 10011) becomes 3,
        // bold and italic.
        attribute.style = key.readInteger(valueName(attribute, "-Style"), attribute.style) & 0xF;
    }
}

void storeColors(const TSynCustomHighlighter& highlighter, platform::SettingsKey key)
{
    for (int i = 0; i < highlighter.attributeCount(); ++i) {
        const HighlighterAttribute& attribute = *highlighter.attribute(i);
        // The style goes out unmasked; loadColors trims it on the way back in.
        key.writeInteger(valueName(attribute, "-Background"), storedColor(attribute.background));
        key.writeInteger(valueName(attribute, "-Foreground"), storedColor(attribute.foreground));
        key.writeInteger(valueName(attribute, "-Style"), attribute.style);
    }
}

} // namespace oskra::routineeditor
