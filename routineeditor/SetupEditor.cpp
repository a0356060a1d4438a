// Applying the stored settings to an editor; see SetupEditor.h.
#include "routineeditor/SetupEditor.h"

#include "routineeditor/MumpsLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QFontMetrics>

namespace oskra::routineeditor {

// Builds the font from the stored values. FontStyle is a set of bits, so 3 gives bold and italic;
// a size of zero or less falls back to 10 points.
QFont editorFont(const EditorSettings& settings)
{
    QFont font(settings.FontName);
    // The hint steers Qt to a fixed-width substitute when the named font is not installed.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(settings.FontSize > 0 ? settings.FontSize : 10);
    font.setBold(settings.FontStyle & 1);
    font.setItalic(settings.FontStyle & 2);
    font.setUnderline(settings.FontStyle & 4);
    font.setStrikeOut(settings.FontStyle & 8);
    return font;
}

void SetupEditor(QsciScintilla& editor, const EditorSettings& settings, bool showSpecialChars)
{
    const QFont font = editorFont(settings);
    editor.setFont(font);
    // A lexer's style fonts take precedence over the editor's own, so the font must be passed on
    // as well. The cast gives null for no lexer or another type, and both are skipped.
    if (auto* lexer = qobject_cast<MumpsLexer*>(editor.lexer()))
        lexer->setBaseFont(font);
    editor.setMarginsFont(font);

    editor.setAutoIndent(settings.AutoIndent);
    // SmartTab governs both directions: Tab indents and Backspace unindents.
    editor.setTabIndents(settings.SmartTab);
    editor.setBackspaceUnindents(settings.SmartTab);
    editor.setIndentationsUseTabs(!settings.ReplaceTab);
    editor.setTabWidth(settings.TabSize > 0 ? settings.TabSize : 1);

    editor.setMarginType(GutterMargin, QsciScintilla::SymbolMargin);
    // Width 0 is how a margin is hidden; its type and sensitivity stay set.
    editor.setMarginWidth(GutterMargin, settings.GutterVisible ? settings.GutterWidth : 0);
    editor.setMarginSensitivity(GutterMargin, true);
    editor.setMarginType(LineNumberMargin, QsciScintilla::NumberMargin);
    editor.setMarginLineNumbers(LineNumberMargin, settings.GutterNumbering);
    // Room for five digits and a little space, in the margin's own font.
    const int numberWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("000000"));
    // Line numbers need both switches: with GutterVisible off, this margin disappears too,
    // whatever GutterNumbering says.
    editor.setMarginWidth(LineNumberMargin,
                          settings.GutterVisible && settings.GutterNumbering ? numberWidth : 0);

    editor.setWhitespaceVisibility(showSpecialChars ? QsciScintilla::WsVisible
                                                    : QsciScintilla::WsInvisible);
    editor.setEolVisibility(showSpecialChars);
}

} // namespace oskra::routineeditor
