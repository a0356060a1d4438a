// Search and replace in one editor control, over QScintilla's own search: the options
// of a search command, the two engines (plain text, and regular expressions in the
// ECMAScript syntax of QScintilla's C++11 engine, the same syntax Search in Files uses),
// and one call that finds the next match or replaces matches with or without asking.
// QScintilla's engine ignores "whole words" for regular expressions; this layer then skips
// the matches that touch a word character on either side.
#pragma once

#include "routineeditor/ChildForm.h"

#include <QString>

#include <functional>

class QsciScintilla;

namespace oskra::routineeditor {

struct TSynSearchOptions
{
    bool ssoMatchCase = false;
    bool ssoWholeWord = false;
    bool ssoBackwards = false;
    bool ssoEntireScope = false; // from the start (backwards: the end), not from the caret
    bool ssoSelectedOnly = false;
    bool ssoReplace = false;
    bool ssoReplaceAll = false;
    bool ssoPrompt = false;
};

enum class TSynSearchEngine
{
    SynEditSearch,      // plain text
    SynEditRegexSearch, // regular expression
};

// Asked for each match when replacing with ssoPrompt: the match's line and index.
using ReplaceConfirmation = std::function<TSynReplaceAction(int line, int index)>;

// Finds the next match (selecting it), or with ssoReplace replaces the next match, or with
// ssoReplaceAll every match in the scope, one undo step in all. Answers the number of
// matches handled: found, replaced or skipped by the confirmation. Cancel stops at once.
int SearchReplace(QsciScintilla& editor, const QString& search, const QString& replace,
                  const TSynSearchOptions& options, TSynSearchEngine engine,
                  const ReplaceConfirmation& confirm = {});

} // namespace oskra::routineeditor
