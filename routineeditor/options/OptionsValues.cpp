// The Options dialog's values and the stored settings; see OptionsValues.h.
#include "routineeditor/options/OptionsValues.h"

#include "platform/LeadingNumber.h"
#include "routineeditor/SynCustomHighlighter.h"

#include <algorithm>

namespace oskra::routineeditor {

// Carries the editor options between the stored settings and the dialog, and converts a font to
// and from its size and style bits. On opening, the settings become plain values; on OK,
// takeOverOptions puts the values back into the settings, and only then can storeOptions write
// them out. Two fields change form on the way: the gutter width becomes text, and the welcome flag
// is inverted. A new option needs a line in each of the three functions.
EditorOptionsValues optionsFromSettings(const EditorSettings& settings)
{
    EditorOptionsValues values;
    values.autoIndent = settings.AutoIndent;
    values.smartTab = settings.SmartTab;
    values.replaceTab = settings.ReplaceTab;
    values.tabSize = settings.TabSize;
    values.fontName = settings.FontName;
    values.fontSize = settings.FontSize;
    values.fontStyle = settings.FontStyle;
    values.fontCharSet = settings.FontCharSet;
    values.gutterVisible = settings.GutterVisible;
    values.gutterWidthText = QString::number(settings.GutterWidth);
    values.gutterNumbering = settings.GutterNumbering;
    values.compileOnSave = settings.CompileOnSave;
    values.showDateTime = settings.ShowDateTime;
    values.showWelcome = !settings.DontShowWelcome;
    return values;
}

// Changes the settings in memory only; storing them is a separate call.
void takeOverOptions(const EditorOptionsValues& values, EditorSettings& settings)
{
    settings.AutoIndent = values.autoIndent;
    settings.SmartTab = values.smartTab;
    settings.ReplaceTab = values.replaceTab;
    settings.TabSize = values.tabSize;
    settings.FontName = values.fontName;
    settings.FontSize = values.fontSize;
    settings.GutterVisible = values.gutterVisible;
    // Text becomes a number here, so whatever was typed ends up as zero or more.
    settings.GutterWidth = gutterWidthFromText(values.gutterWidthText);
    settings.GutterNumbering = values.gutterNumbering;
    settings.ShowDateTime = values.showDateTime;
    settings.CompileOnSave = values.compileOnSave;
    settings.DontShowWelcome = !values.showWelcome;
    settings.FontStyle = values.fontStyle;
    settings.FontCharSet = values.fontCharSet;
}

// Each name is the key under which the value is stored, so renaming one would lose the values
// users already have.
void storeOptions(const EditorSettings& settings, platform::SettingsKey key)
{
    key.writeBool("AutoIndent", settings.AutoIndent);
    key.writeBool("SmartTab", settings.SmartTab);
    key.writeBool("ReplaceTab", settings.ReplaceTab);
    key.writeInteger("TabSize", settings.TabSize);
    key.writeString("FontName", settings.FontName);
    key.writeInteger("FontSize", settings.FontSize);
    key.writeBool("GutterVisible", settings.GutterVisible);
    key.writeInteger("GutterWidth", settings.GutterWidth);
    key.writeBool("GutterNumbering", settings.GutterNumbering);
    key.writeBool("ShowDateTime", settings.ShowDateTime);
    key.writeBool("CompileOnSave", settings.CompileOnSave);
    key.writeBool("DontShowWelcome", settings.DontShowWelcome);
    key.writeInteger("FontStyle", settings.FontStyle);
    key.writeInteger("FontCharSet", settings.FontCharSet);
}

int gutterWidthFromText(const QString& text)
{
    return std::max(0, platform::leadingNumber(text));
}

QFont fontFromOptions(const QString& name, int pointSize, int styleBits)
{
    QFont font(name);
    // Qt does not accept a point size of zero or less, so such a value leaves the new font at its
    // default size.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold((styleBits & HighlighterAttribute::fsBold) != 0);
    font.setItalic((styleBits & HighlighterAttribute::fsItalic) != 0);
    font.setUnderline((styleBits & HighlighterAttribute::fsUnderline) != 0);
    font.setStrikeOut((styleBits & HighlighterAttribute::fsStrikeOut) != 0);
    return font;
}

// The reverse of fontFromOptions: a bold, underlined font gives 1 + 4 = 5, and 5 gives both styles
// back. Other weights are not kept, since only bold or not bold is recorded.
int fontStyleBits(const QFont& font)
{
    int bits = 0;
    if (font.bold())
        bits |= HighlighterAttribute::fsBold;
    if (font.italic())
        bits |= HighlighterAttribute::fsItalic;
    if (font.underline())
        bits |= HighlighterAttribute::fsUnderline;
    if (font.strikeOut())
        bits |= HighlighterAttribute::fsStrikeOut;
    return bits;
}

} // namespace oskra::routineeditor
