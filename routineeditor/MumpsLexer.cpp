// Incremental styling of a QsciScintilla document with a routine highlighter.
//
// Line state of each styled line: bit 16 set, bits 8-15 the range the line was scanned
// from, bits 0-7 the range it ended with. A line can keep its styles when it was not edited
// since (it is not in the dirty span) and the range it now starts from is the one it was scanned
// from. styleText walks from the requested start, re-scanning the other lines, and goes past
// the requested end as long as the following lines were styled from a different range.
#include "routineeditor/MumpsLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace oskra::routineeditor {

namespace {

constexpr int kStyledFlag = 1 << 16;

int startRangeOf(int state)
{
    return (state >> 8) & 0xFF;
}

int endRangeOf(int state)
{
    return state & 0xFF;
}

QColor toQColor(std::uint32_t rgb)
{
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

} // namespace

MumpsLexer::MumpsLexer(TSynCustomHighlighter* highlighter, QObject* parent)
    : QsciLexerCustom(parent), m_highlighter(highlighter)
{
    rebuildNames();
}

void MumpsLexer::rebuildNames()
{
    m_language.clear();
    m_wordChars.clear();
    if (m_highlighter == nullptr)
        return;
    m_language = QByteArray::fromStdString(m_highlighter->GetLanguageName());
    const TSynIdentChars& chars = m_highlighter->GetIdentChars();
    for (int c = 1; c < 256; ++c) {
        if (chars.test(static_cast<std::size_t>(c)))
            m_wordChars.append(static_cast<char>(c));
    }
}

void MumpsLexer::setHighlighter(TSynCustomHighlighter* highlighter)
{
    m_highlighter = highlighter;
    rebuildNames();
    attributesChanged();
    restyleAll();
}

int MumpsLexer::styleOf(const HighlighterAttribute* attribute) const
{
    if (attribute == nullptr || m_highlighter == nullptr)
        return 0;
    return m_highlighter->attributeIndex(attribute) + 1;
}

const HighlighterAttribute* MumpsLexer::attributeOfStyle(int style) const
{
    return m_highlighter == nullptr ? nullptr : m_highlighter->attribute(style - 1);
}

const char* MumpsLexer::language() const
{
    return m_language.constData();
}

QString MumpsLexer::description(int style) const
{
    // QScintilla learns the number of styles from the first empty description.
    if (style == 0)
        return QStringLiteral("Default");
    const HighlighterAttribute* attribute = attributeOfStyle(style);
    return attribute == nullptr ? QString() : QString::fromStdString(attribute->name);
}

QColor MumpsLexer::color(int style) const
{
    const HighlighterAttribute* attribute = attributeOfStyle(style);
    if (attribute == nullptr || attribute->foreground == HighlighterAttribute::clNone)
        return defaultColor();
    return toQColor(attribute->foreground);
}

QColor MumpsLexer::paper(int style) const
{
    const HighlighterAttribute* attribute = attributeOfStyle(style);
    if (attribute == nullptr || attribute->background == HighlighterAttribute::clNone)
        return defaultPaper();
    return toQColor(attribute->background);
}

QFont MumpsLexer::font(int style) const
{
    QFont f = defaultFont();
    const HighlighterAttribute* attribute = attributeOfStyle(style);
    if (attribute != nullptr) {
        f.setBold((attribute->style & HighlighterAttribute::fsBold) != 0);
        f.setItalic((attribute->style & HighlighterAttribute::fsItalic) != 0);
        f.setUnderline((attribute->style & HighlighterAttribute::fsUnderline) != 0);
        f.setStrikeOut((attribute->style & HighlighterAttribute::fsStrikeOut) != 0);
    }
    return f;
}

bool MumpsLexer::eolFill(int) const
{
    return false;
}

const char* MumpsLexer::wordCharacters() const
{
    return m_wordChars.isEmpty() ? nullptr : m_wordChars.constData();
}

void MumpsLexer::attributesChanged()
{
    // Style 0 and every attribute's style, then the editor's default style (margins and
    // text beyond the styled bytes use it).
    const int count = m_highlighter == nullptr ? 0 : m_highlighter->attributeCount();
    auto push = [this](int style) {
        emit colorChanged(color(style), style);
        emit paperChanged(paper(style), style);
        emit fontChanged(font(style), style);
    };
    for (int style = 0; style <= count; ++style)
        push(style);
    push(QsciScintillaBase::STYLE_DEFAULT);
}

void MumpsLexer::setBaseFont(const QFont& font)
{
    // QScintilla sizes its styles in points only; a font given in pixels is converted.
    QFont f = font;
    if (f.pointSizeF() <= 0 && f.pixelSize() > 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
        f.setPointSizeF(f.pixelSize() * 72.0 / dpi);
    }
    setDefaultFont(f);
    attributesChanged();
}

void MumpsLexer::restyleAll()
{
    QsciScintilla* ed = editor();
    if (ed == nullptr)
        return;
    const int lines = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    markDirty(0, lines - 1);
    // Moves the editor's styled end to the top; visible lines are styled on the next paint.
    ed->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, 0L);
}

void MumpsLexer::setEditor(QsciScintilla* editor)
{
    QObject::disconnect(m_modifiedConnection);
    QsciLexerCustom::setEditor(editor);
    clearDirty();
    if (editor == nullptr)
        return;
    m_modifiedConnection =
        connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
                [this](int position, int modificationType, const char*, int, int linesAdded, int,
                       int, int, int, int) { onModified(position, modificationType, linesAdded); });
    // Whatever line states the document holds were not made for this lexer.
    markDirty(0, static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)) - 1);
}

void MumpsLexer::markDirty(int first, int last)
{
    if (m_dirtyBegin > m_dirtyEnd) {
        m_dirtyBegin = first;
        m_dirtyEnd = last;
    } else {
        m_dirtyBegin = std::min(m_dirtyBegin, first);
        m_dirtyEnd = std::max(m_dirtyEnd, last);
    }
}

void MumpsLexer::clearDirty()
{
    m_dirtyBegin = 0;
    m_dirtyEnd = -1;
}

void MumpsLexer::onModified(int position, int modificationType, int linesAdded)
{
    if ((modificationType &
         (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT)) == 0)
        return;
    const int first = static_cast<int>(
        editor()->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position));
    const int last = first + std::max(linesAdded, 0);
    // Dirty lines after the edit move by linesAdded; those removed with it collapse onto
    // `first`. Both ends move, so that a span never looks empty by mistake.
    if (m_dirtyBegin <= m_dirtyEnd) {
        if (m_dirtyBegin > first)
            m_dirtyBegin = std::max(first, m_dirtyBegin + linesAdded);
        if (m_dirtyEnd >= first)
            m_dirtyEnd = std::max(first, m_dirtyEnd + linesAdded);
    }
    markDirty(first, last);
}

int MumpsLexer::scanLine(int lineNumber, int startRange)
{
    // The style bytes of the line are collected first and handed over in one call. The
    // scanner stops at the first NUL; whatever follows it keeps the default style 0.
    const int length = static_cast<int>(m_lineBuffer.size());
    m_styleBuffer.assign(static_cast<std::size_t>(length), '\0');
    m_highlighter->SetRange(startRange);
    m_highlighter->SetLine(m_lineBuffer, lineNumber);
    int styled = 0;
    while (!m_highlighter->GetEol()) {
        const int tokenEnd =
            std::min(length, m_highlighter->GetTokenPos() +
                                 static_cast<int>(m_highlighter->GetToken().size()));
        if (tokenEnd <= styled)
            break; // a token that does not advance would never end the line
        const char style = static_cast<char>(styleOf(m_highlighter->GetTokenAttribute()));
        std::fill(m_styleBuffer.begin() + styled, m_styleBuffer.begin() + tokenEnd, style);
        styled = tokenEnd;
        m_highlighter->Next();
    }
    if (length > 0)
        editor()->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX,
                                static_cast<unsigned long>(length), m_styleBuffer.data());
    return m_highlighter->GetRange();
}

void MumpsLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (ed == nullptr || m_highlighter == nullptr)
        return;
    using Base = QsciScintillaBase;
    const int lineCount = static_cast<int>(ed->SendScintilla(Base::SCI_GETLINECOUNT));
    const int docLength = static_cast<int>(ed->SendScintilla(Base::SCI_GETLENGTH));
    int line = static_cast<int>(ed->SendScintilla(Base::SCI_LINEFROMPOSITION, start));
    const int firstLine = line;
    // The last line asked for; a request to the end of the text includes its last line even
    // when that line is empty.
    const int lastLine = end >= docLength
                             ? lineCount - 1
                             : static_cast<int>(ed->SendScintilla(Base::SCI_LINEFROMPOSITION,
                                                                  std::max(start, end - 1)));

    m_highlighter->ResetRange();
    int range = m_highlighter->GetRange();
    if (line > 0) {
        const int before = static_cast<int>(ed->SendScintilla(Base::SCI_GETLINESTATE, line - 1));
        if (before & kStyledFlag)
            range = endRangeOf(before);
    }

    int pos = static_cast<int>(ed->SendScintilla(Base::SCI_POSITIONFROMLINE, line));
    for (; line < lineCount; ++line) {
        const int state = static_cast<int>(ed->SendScintilla(Base::SCI_GETLINESTATE, line));
        const bool styledBefore = (state & kStyledFlag) != 0;
        const bool unchanged = !isDirty(line) && styledBefore;
        const bool reusable = unchanged && startRangeOf(state) == range;
        // Past the request, go on only while old lines were styled from another range.
        if (line > lastLine && !(unchanged && !reusable))
            break;
        int next = line + 1 < lineCount
                       ? static_cast<int>(ed->SendScintilla(Base::SCI_POSITIONFROMLINE, line + 1))
                       : docLength;
        if (next < pos)
            next = docLength;
        if (reusable) {
            range = endRangeOf(state);
        } else {
            // A pointer to the line's bytes; unlike the whole-text pointer it does not move
            // the editor's insertion gap, which after an edit lies in the middle of the text.
            m_lineBuffer.clear();
            if (next > pos) {
                const auto* bytes = reinterpret_cast<const char*>(
                    ed->SendScintilla(Base::SCI_GETRANGEPOINTER, static_cast<unsigned long>(pos),
                                      static_cast<long>(next - pos)));
                m_lineBuffer.assign(bytes, static_cast<std::size_t>(next - pos));
            }
            startStyling(pos);
            const int endRange = scanLine(line, range);
            ed->SendScintilla(
                Base::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                static_cast<long>(kStyledFlag | ((range & 0xFF) << 8) | (endRange & 0xFF)));
            range = endRange;
            ++m_scannedLines;
        }
        pos = next;
    }
    // Everything before pos is styled now, scanned or kept; dirty lines passed are clean.
    startStyling(pos);
    if (firstLine <= m_dirtyBegin && line > m_dirtyBegin) {
        if (line > m_dirtyEnd)
            clearDirty();
        else
            m_dirtyBegin = line;
    }
}

} // namespace oskra::routineeditor
