// SearchReplace over QsciScintilla::findFirst / findFirstInSelection / findNext / replace.
// The search starts where the options say (the scope's start or end, or the caret: after
// the selection forwards, before it backwards), never wraps, and with ssoSelectedOnly stays
// inside the selection as it was when the command began.
#include "routineeditor/search/EditorSearch.h"

#include "mvalue/LineMatcher.h"

#include <Qsci/qsciscintilla.h>

namespace oskra::routineeditor {

namespace {

long selectionStart(QsciScintilla& editor)
{
    return editor.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
}

long selectionEnd(QsciScintilla& editor)
{
    return editor.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
}

// The selected match stands between non-word characters (or the text's ends).
bool selectionStandsAlone(QsciScintilla& editor)
{
    const long start = selectionStart(editor);
    const long end = selectionEnd(editor);
    const long length = editor.SendScintilla(QsciScintilla::SCI_GETLENGTH);
    auto wordAt = [&](long position) {
        if (position < 0 || position >= length)
            return false;
        return mvalue::isWordByte(static_cast<unsigned char>(editor.SendScintilla(
            QsciScintilla::SCI_GETCHARAT, static_cast<unsigned long>(position))));
    };
    return end > start && !wordAt(start - 1) && !wordAt(end);
}

class Finder
{
public:
    Finder(QsciScintilla& editor, const QString& search, const TSynSearchOptions& options,
           TSynSearchEngine engine)
        : m_editor(editor), m_search(search), m_options(options),
          m_regex(engine == TSynSearchEngine::SynEditRegexSearch)
    {
    }

    // The next match, selected; false when there is none.
    bool next()
    {
        for (;;) {
            if (!(m_started ? m_editor.findNext() : first()))
                return false;
            m_started = true;
            const long start = selectionStart(m_editor);
            const long end = selectionEnd(m_editor);
            // The regular-expression engine may answer a match of the same line that lies
            // before the caret (forwards) or after it (backwards): look further.
            if (m_from >= 0 && (m_options.ssoBackwards ? end > m_from : start < m_from))
                continue;
            // An empty match at the same place again would never end.
            if (start == end && start == m_lastEmpty)
                return false;
            m_lastEmpty = start == end ? start : -1;
            if (!m_regex || !m_options.ssoWholeWord || selectionStandsAlone(m_editor))
                return true;
        }
    }

private:
    bool first()
    {
        const bool forward = !m_options.ssoBackwards;
        const bool wholeWord = m_options.ssoWholeWord && !m_regex;
        if (m_options.ssoSelectedOnly)
            return m_editor.findFirstInSelection(m_search, m_regex, m_options.ssoMatchCase,
                                                 wholeWord, forward, true, false, m_regex);
        long position = 0;
        if (m_options.ssoEntireScope)
            position = forward ? 0 : m_editor.SendScintilla(QsciScintilla::SCI_GETLENGTH);
        else
            position = forward ? selectionEnd(m_editor) : selectionStart(m_editor);
        m_from = position;
        int line = 0;
        int index = 0;
        m_editor.lineIndexFromPosition(static_cast<int>(position), &line, &index);
        return m_editor.findFirst(m_search, m_regex, m_options.ssoMatchCase, wholeWord, false,
                                  forward, line, index, true, false, m_regex);
    }

    QsciScintilla& m_editor;
    QString m_search;
    TSynSearchOptions m_options;
    bool m_regex;
    bool m_started = false;
    long m_lastEmpty = -1;
    long m_from = -1; // where the search began; -1 within a selection
};

} // namespace

int SearchReplace(QsciScintilla& editor, const QString& search, const QString& replace,
                  const TSynSearchOptions& options, TSynSearchEngine engine,
                  const ReplaceConfirmation& confirm)
{
    Finder finder(editor, search, options, engine);
    if (!options.ssoReplace && !options.ssoReplaceAll)
        return finder.next() ? 1 : 0;

    int handled = 0;
    bool prompt = options.ssoPrompt && confirm;
    editor.beginUndoAction();
    while (finder.next()) {
        ++handled;
        TSynReplaceAction action = raReplace;
        if (prompt) {
            int line = 0;
            int index = 0;
            editor.lineIndexFromPosition(static_cast<int>(selectionStart(editor)), &line, &index);
            action = confirm(line, index);
        }
        if (action == raCancel)
            break;
        if (action == raReplaceAll)
            prompt = false;
        if (action != raSkip)
            editor.replace(replace);
        if (!options.ssoReplaceAll)
            break;
    }
    editor.endUndoAction();
    return handled;
}

} // namespace oskra::routineeditor
