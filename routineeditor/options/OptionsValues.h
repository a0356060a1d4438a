// What the Options dialog's "Code Editor" page edits, as plain values, and the crossing
// between them and the stored settings: filling the page from EditorSettings, taking the
// page's values over on OK, and writing the values the dialog owns to the store. The dialog
// only moves these values in and out of its widgets; everything here runs without one.
#pragma once

#include "routineeditor/EditorSettings.h"

#include <QFont>
#include <QString>

namespace oskra::routineeditor {

struct EditorOptionsValues
{
    bool autoIndent = true;
    bool smartTab = false;
    bool replaceTab = true;
    int tabSize = 2;
    QString fontName;
    int fontSize = 10;
    int fontStyle = 0; // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
    int fontCharSet = 1;
    bool gutterVisible = true;
    QString gutterWidthText; // as typed: any text, read by gutterWidthFromText
    bool gutterNumbering = false;
    bool compileOnSave = false;
    bool showDateTime = false;
    bool showWelcome = true; // the inverse of "DontShowWelcome"

    bool operator==(const EditorOptionsValues&) const = default;
};

EditorOptionsValues optionsFromSettings(const EditorSettings& settings);
// Takes the page's values over into `settings`; values the page does not show stay.
void takeOverOptions(const EditorOptionsValues& values, EditorSettings& settings);
// Writes the values the Options dialog owns (not the search options, hints or special
// characters, which other commands store).
void storeOptions(const EditorSettings& settings, platform::SettingsKey key = routineEditorKey());

// A gutter width typed as text: its leading decimal number, 0 when there is none; a width
// cannot be negative, so a leading minus gives 0 too.
int gutterWidthFromText(const QString& text);

// The editor font of a name, a size in points and the style bits, and back.
QFont fontFromOptions(const QString& name, int pointSize, int styleBits);
int fontStyleBits(const QFont& font);

} // namespace oskra::routineeditor
