// The Routine Editor's stored settings: every value it keeps per user under "RouEditor" in the
// settings store, with the default it has when nothing is stored, and the colours of the
// highlighter attributes (three values per attribute: "<name>-Background", "<name>-Foreground",
// "<name>-Style"). One place for the value names and defaults, so the main window, the editor
// windows, the Options dialog and the tests all read the same thing.
#pragma once

#include "platform/Settings.h"

#include <QString>

namespace oskra::routineeditor {

class TSynCustomHighlighter;

// The key all values below live under, and the key of the routine list dialogs' name history.
platform::SettingsKey routineEditorKey();
platform::SettingsKey openSaveKey();

struct EditorSettings
{
    bool AutoIndent = true;
    bool SmartTab = false;
    bool ReplaceTab = true;
    int TabSize = 2;
    QString FontName = "Courier New";
    int FontSize = 10;
    int FontStyle = 0; // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
    int FontCharSet = 1;
    bool GutterVisible = true;
    int GutterWidth = 16;
    bool GutterNumbering = false;
    bool ShowDateTime = false;
    bool CompileOnSave = false;
    bool DontShowWelcome = false;
    bool ShowHints = true;
    bool ShowSpecialChars = false;
    bool SearchFromCursor = false;
    bool SearchCaseSensitive = false;
    bool SearchInSelectionOnly = false;
    bool SearchWholeWords = false;
    bool SearchRegularExpression = false;
    bool SearchBackwards = false;
    QString SearchRoutineType = "MAC";

    // Every value read at the start of the program, each with its default when the key or the
    // value is missing. A value of another type than expected raises platform::ESettingsError.
    static EditorSettings read(const platform::SettingsKey& key = routineEditorKey());
    // Writes every value above (the Options dialog's OK writes its own subset through write*
    // of the key; this is the whole set, for tests and for a first save).
    void write(platform::SettingsKey key = routineEditorKey()) const;

    bool operator==(const EditorSettings&) const = default;
};

// The colours of the default highlighter as the program ships them: comments gray, numbers
// and strings blue, labels purple, directives and macros green, the rest black; no
// backgrounds. Attributes the highlighter does not have are skipped.
void applyDefaultColors(TSynCustomHighlighter& highlighter);

// Reads every attribute's three values, each with the attribute's current value as default;
// the style keeps its four low bits.
void loadColors(TSynCustomHighlighter& highlighter,
                const platform::SettingsKey& key = routineEditorKey());
// Writes every attribute's three values.
void storeColors(const TSynCustomHighlighter& highlighter,
                 platform::SettingsKey key = routineEditorKey());

} // namespace oskra::routineeditor
