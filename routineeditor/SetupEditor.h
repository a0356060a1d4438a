// SetupEditor: gives one editor control the stored editor settings — font (name, size in
// points, style bits), auto-indent, smart tabs, tabs to spaces, tab width, the gutter
// (visible, width, line numbers) and the display of special characters. The editor's
// lexer, when it is a MumpsLexer, takes the font as the base of its styles. Shared by the
// main window for new windows and after the Options dialog.
#pragma once

#include "routineeditor/EditorSettings.h"

#include <QFont>

class QsciScintilla;

namespace oskra::routineeditor {

// The editor font the settings describe (the character set has no meaning here).
QFont editorFont(const EditorSettings& settings);

// Margin numbers of an editor window: line numbers, then the gutter of glyphs.
inline constexpr int LineNumberMargin = 0;
inline constexpr int GutterMargin = 1;

void SetupEditor(QsciScintilla& editor, const EditorSettings& settings, bool showSpecialChars);

} // namespace oskra::routineeditor
