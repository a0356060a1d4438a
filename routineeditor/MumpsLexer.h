// MumpsLexer: shows a routine highlighter (TSynMumps, TSynMumpsMAC or any
// TSynCustomHighlighter) in a QsciScintilla editor. It scans line by line, turns each token's
// attribute into a QScintilla style (style = attribute index + 1, style 0 for text without
// one) and keeps in each line's line state the range the line started and ended with, so an
// edit re-scans only the edited lines and the lines whose starting range really changed.
// Ranges must fit in a byte. It owns neither the highlighter nor the editor; the document
// must be in Latin-1 mode (setUtf8(false)).
#pragma once

#include "routineeditor/SynCustomHighlighter.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QMetaObject>

#include <string>

namespace oskra::routineeditor {

class MumpsLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    explicit MumpsLexer(TSynCustomHighlighter* highlighter, QObject* parent = nullptr);

    TSynCustomHighlighter* highlighter() const { return m_highlighter; }
    // Switches the scanner (an editor window changes it with the routine type) and re-styles.
    void setHighlighter(TSynCustomHighlighter* highlighter);
    // Style number of an attribute of the current highlighter; 0 for none.
    int styleOf(const HighlighterAttribute* attribute) const;

    // Pushes changed attribute colours and styles to the editor.
    void attributesChanged();
    // The font every style starts from (bold, italic... come from the attributes); a font
    // sized in pixels is converted to points for the screen.
    void setBaseFont(const QFont& font);
    // Forgets every line's styling; the editor re-styles lines as it shows them.
    void restyleAll();

    // Lines scanned so far, for diagnostics and tests of incremental styling.
    long long scannedLineCount() const { return m_scannedLines; }

    const char* language() const override;
    QString description(int style) const override;
    QColor color(int style) const override;
    QColor paper(int style) const override;
    QFont font(int style) const override;
    bool eolFill(int style) const override;
    const char* wordCharacters() const override;
    void setEditor(QsciScintilla* editor) override;
    void styleText(int start, int end) override;

private:
    const HighlighterAttribute* attributeOfStyle(int style) const;
    void onModified(int position, int modificationType, int linesAdded);
    int scanLine(int lineNumber, int startRange);
    void rebuildNames();

    TSynCustomHighlighter* m_highlighter;
    QByteArray m_language;
    QByteArray m_wordChars;
    std::string m_lineBuffer;
    std::string m_styleBuffer;
    // Lines edited since they were last scanned lie in [m_dirtyBegin, m_dirtyEnd] (empty
    // when begin > end). Two edits far apart make the lines between them dirty too: at worst
    // a line is scanned once more than needed, never once less.
    bool isDirty(int line) const { return line >= m_dirtyBegin && line <= m_dirtyEnd; }
    void markDirty(int first, int last);
    void clearDirty();
    int m_dirtyBegin = 0;
    int m_dirtyEnd = -1;
    long long m_scannedLines = 0;
    QMetaObject::Connection m_modifiedConnection;
};

} // namespace oskra::routineeditor
