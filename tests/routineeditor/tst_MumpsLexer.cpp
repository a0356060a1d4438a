// The QScintilla adapter in a real QsciScintilla (offscreen): style bytes follow the
// scanner's attributes, attribute colours and bold reach the editor's styles, an edit
// re-scans only the edited lines, a range change carries styling past the requested end, and
// switching the scanner re-styles text whose lines had been kept.
#include "routineeditor/MumpsLexer.h"
#include "routineeditor/SynHighlighterMumpsMAC.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace oskra::routineeditor;

namespace {

using Sci = QsciScintillaBase;

// A scanner with a construct that spans lines, "/* ... */", to show that the adapter carries
// a changed range into the following lines. Range 0: code, 1: inside a comment.
class BlockCommentHighlighter : public TSynCustomHighlighter
{
public:
    // The attributes are members of the scanner, so the pointers registered here stay valid as
    // long as the scanner itself.
    BlockCommentHighlighter()
    {
        m_code.name = "Code";
        m_comment.name = "Comment";
        AddAttribute(&m_code);
        AddAttribute(&m_comment);
    }
    HighlighterAttribute m_code;
    HighlighterAttribute m_comment;

    // Keeps a pointer into the caller's string, which must therefore live until the line is
    // scanned. The range is left alone, so a comment open from the line before carries on, and the
    // first token is ready on return.
    void SetLine(const std::string& value, int) override
    {
        m_line = value.c_str();
        m_run = 0;
        Next();
    }
    void Next() override
    {
        m_pos = m_run;
        // At the closing zero the range is not touched, so an empty line inside a comment passes
        // the comment on.
        if (m_line[m_run] == 0) {
            m_eol = true;
            return;
        }
        m_eol = false;
        m_inComment = m_range == 1 || (m_line[m_run] == '/' && m_line[m_run + 1] == '*');
        if (m_inComment) {
            m_run += m_range == 1 ? 0 : 2;
            m_range = 1;
            while (m_line[m_run] != 0 && !(m_line[m_run] == '*' && m_line[m_run + 1] == '/'))
                ++m_run;
            if (m_line[m_run] != 0) {
                m_run += 2;
                m_range = 0;
            }
            if (m_run == m_pos)
                ++m_run;
        } else {
            do
                ++m_run;
            while (m_line[m_run] != 0 && !(m_line[m_run] == '/' && m_line[m_run + 1] == '*'));
        }
    }
    bool GetEol() const override { return m_eol; }
    // A view into the string given to SetLine, valid no longer than that string.
    std::string_view GetToken() const override
    {
        return {m_line + m_pos, static_cast<std::size_t>(m_run - m_pos)};
    }
    int GetTokenPos() const override { return m_pos; }
    int GetTokenKind() const override { return m_inComment ? 1 : 0; }
    HighlighterAttribute* GetTokenAttribute() const override
    {
        return const_cast<HighlighterAttribute*>(m_inComment ? &m_comment : &m_code);
    }
    HighlighterAttribute* GetDefaultAttribute(int) const override { return nullptr; }
    // Once the line is used up, this is the state in which the following line has to begin.
    int GetRange() const override { return m_range; }
    void SetRange(int value) override { m_range = value; }
    void ResetRange() override { m_range = 0; }
    const TSynIdentChars& GetIdentChars() const override { return m_identChars; }
    std::string GetLanguageName() const override { return "Block comments"; }
    std::string defaultFilter() const override { return {}; }

private:
    const char* m_line = "";
    int m_run = 0;
    int m_pos = 0;
    int m_range = 0;
    bool m_eol = true;
    bool m_inComment = false;
    TSynIdentChars m_identChars;
};

// Joins a real editor, the adapter and the MAC scanner. Tests change the text, ask Scintilla to
// colour it, and compare style bytes with the number styleOf gives for an attribute. Nothing is
// styled until styleAll or styleUpTo asks for it.
class MumpsLexerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<QsciScintilla>();
        // One byte per character, so the columns used in the tests are also byte offsets.
        editor->setUtf8(false);
        lexer = std::make_unique<MumpsLexer>(&mac);
        editor->setLexer(lexer.get());
    }
    void TearDown() override
    {
        // Detaches the adapter before it is destroyed, so that the editor is never left with a
        // dangling lexer.
        editor->setLexer(nullptr);
        lexer.reset();
        editor.reset();
    }

    void setText(const QString& text) { editor->setText(text); }
    // Styles the whole document, as a repaint of every line would.
    void styleAll() { editor->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L); }
    void styleUpTo(int position)
    {
        editor->SendScintilla(Sci::SCI_COLOURISE, 0UL, static_cast<long>(position));
    }
    int lineStart(int line) const
    {
        return static_cast<int>(
            editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    }
    int styleAt(int line, int column) const
    {
        return static_cast<int>(editor->SendScintilla(
            Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(lineStart(line) + column)));
    }
    int styleOf(const HighlighterAttribute& a) const { return lexer->styleOf(&a); }

    // Both %1 take the same number, and each line starts with a label, as in "L7 S X=...". The
    // final line feed adds an empty line, so 300 gives 301 lines to scan.
    static QString mLines(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("L%1 S X=$P(Y,\",\",%1) W \"a\"\"b\" ; c\n").arg(i);
        return text;
    }

    // Declared first and so destroyed last: the adapter holds a pointer to it.
    TSynMumpsMAC mac;
    std::unique_ptr<QsciScintilla> editor;
    std::unique_ptr<MumpsLexer> lexer;
};

TEST_F(MumpsLexerTest, StyleBytesFollowTheScannerAttributes)
{
    setText("#define AA 789\n write $$$AA\n s $ZT=\"ProcErr\" ; some example\n"
            "Label(params)\n e  s str=\"CallProc^\"_$$userfunc()\n s x=a#2");
    styleAll();
    EXPECT_EQ(styleAt(0, 0), styleOf(mac.PreprocesorAttri()));
    EXPECT_EQ(styleAt(0, 13), styleOf(mac.PreprocesorAttri()));
    EXPECT_EQ(styleAt(0, 14), styleOf(mac.SpaceAttri())) << "the line feed";
    EXPECT_EQ(styleAt(1, 1), styleOf(mac.KeyAttri()));
    EXPECT_EQ(styleAt(1, 7), styleOf(mac.MacroAttri()));
    EXPECT_EQ(styleAt(1, 11), styleOf(mac.MacroAttri()));
    EXPECT_EQ(styleAt(2, 3), styleOf(mac.FunctionAttri()));
    EXPECT_EQ(styleAt(2, 7), styleOf(mac.StringAttri()));
    EXPECT_EQ(styleAt(2, 18), styleOf(mac.CommentAttri()));
    EXPECT_EQ(styleAt(3, 0), styleOf(mac.LabelAttri()));
    EXPECT_EQ(styleAt(3, 6), styleOf(mac.IdentifierAttri()));
    EXPECT_EQ(styleAt(4, 22), styleOf(mac.UserFunctionAttri()));
    EXPECT_EQ(styleAt(5, 6), styleOf(mac.SymbolAttri())) << "# as modulo";
    EXPECT_EQ(styleAt(5, 7), styleOf(mac.NumberAttri()));
    // Fixed numbers: attribute styles start at 1, because 0 is the default style of text without
    // an attribute.
    EXPECT_EQ(styleOf(mac.CommentAttri()), 1);
    EXPECT_EQ(styleOf(mac.MacroAttri()), 13);
}

TEST_F(MumpsLexerTest, AttributeColoursAndStylesReachTheEditor)
{
    mac.CommentAttri().foreground = 0x0000FF; // blue, as 0xRRGGBB
    mac.LabelAttri().background = 0x00FF00;
    mac.FunctionAttri().style = HighlighterAttribute::fsBold | HighlighterAttribute::fsItalic;
    // The attributes were changed directly in the scanner; this call passes them on to the
    // editor's styles.
    lexer->attributesChanged();
    const auto comment = static_cast<unsigned long>(styleOf(mac.CommentAttri()));
    const auto label = static_cast<unsigned long>(styleOf(mac.LabelAttri()));
    const auto function = static_cast<unsigned long>(styleOf(mac.FunctionAttri()));
    // Scintilla keeps colours as 0xBBGGRR.
    EXPECT_EQ(editor->SendScintilla(Sci::SCI_STYLEGETFORE, comment), 0xFF0000L);
    // Green reads the same in both byte orders, so it is the blue foreground that proves the swap.
    EXPECT_EQ(editor->SendScintilla(Sci::SCI_STYLEGETBACK, label), 0x00FF00L);
    // No background was set for comments, so the white paper shows.
    EXPECT_EQ(editor->SendScintilla(Sci::SCI_STYLEGETBACK, comment), 0xFFFFFFL);
    // QScintilla passes the font weight as a negated Qt weight.
    auto weight = [&](unsigned long style) {
        return std::abs(editor->SendScintilla(Sci::SCI_STYLEGETWEIGHT, style));
    };
    EXPECT_GE(weight(function), QFont::DemiBold);
    EXPECT_GE(weight(static_cast<unsigned long>(styleOf(mac.KeyAttri()))), QFont::DemiBold);
    EXPECT_LT(weight(comment), QFont::DemiBold);
    EXPECT_EQ(editor->SendScintilla(Sci::SCI_STYLEGETITALIC, function), 1L);
    EXPECT_EQ(editor->SendScintilla(Sci::SCI_STYLEGETITALIC, comment), 0L);
    QFont pixels("Courier New");
    // A font sized in pixels reports no point size, so the adapter has to convert it.
    pixels.setPixelSize(13);
    lexer->setBaseFont(pixels);
    EXPECT_GT(lexer->font(1).pointSizeF(), 5.0) << "QScintilla needs a point size";
    // Scintilla gives this size in hundredths of a point: 9.75 points are 975.
    EXPECT_EQ(editor->SendScintilla(Sci::SCI_STYLEGETSIZEFRACTIONAL, comment),
              std::lround(lexer->font(1).pointSizeF() * 100));
    const QByteArray wordChars = lexer->wordCharacters();
    EXPECT_TRUE(wordChars.contains('%') && wordChars.contains('^') && wordChars.contains('7'));
    EXPECT_FALSE(wordChars.contains('$') || wordChars.contains('.'));
    EXPECT_EQ(lexer->description(13), "Macro");
    EXPECT_TRUE(lexer->description(14).isEmpty());
    EXPECT_STREQ(lexer->language(), "Cache Object Script");
}

// The counter is never reset, so each step is judged by its increase: 301, then 1, 2, 1, 2 and 0
// more, ending at 307.
TEST_F(MumpsLexerTest, AnEditReScansOnlyTheEditedLines)
{
    setText(mLines(300)); // 300 lines and the empty line after the last line feed
    styleAll();
    EXPECT_EQ(lexer->scannedLineCount(), 301);

    // Text added inside one line.
    editor->insertAt(" Q", 150, 4); // after "L150"
    styleAll();
    EXPECT_EQ(lexer->scannedLineCount(), 302);
    EXPECT_EQ(styleAt(150, 5), styleOf(mac.KeyAttri()));

    // A new line put before line 10: both lines it touches are re-scanned.
    editor->insertAt(" W 1\n", 10, 0);
    styleAll();
    EXPECT_EQ(lexer->scannedLineCount(), 304);
    EXPECT_EQ(styleAt(10, 1), styleOf(mac.KeyAttri()));
    EXPECT_EQ(styleAt(11, 0), styleOf(mac.LabelAttri()));

    // A whole line removed: the line that moves up is re-scanned, nothing else.
    editor->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(lineStart(20)),
                          static_cast<long>(lineStart(21) - lineStart(20)));
    styleAll();
    EXPECT_EQ(lexer->scannedLineCount(), 305);

    // Undo is an edit like any other.
    editor->undo();
    styleAll();
    // Undo puts the removed line back, which touches two lines just as the insertion did: 305 + 2.
    EXPECT_EQ(lexer->scannedLineCount(), 307);
    EXPECT_EQ(styleAt(20, 0), styleOf(mac.LabelAttri()));

    // Nothing changed: a full repaint scans nothing.
    styleAll();
    EXPECT_EQ(lexer->scannedLineCount(), 307);
}

// Lines waiting for a new scan must move with the text when a later edit adds or removes lines
// above them.
TEST_F(MumpsLexerTest, EditsMadeBeforeTheNextStylingAreAllRescanned)
{
    setText(mLines(300));
    styleAll();
    // Two edits with no repaint between them: the first one's line moves down.
    editor->insertAt(" Q", 100, 4);
    editor->insertAt(" W 1\n W 2\n W 3\n", 10, 0);
    styleAll();
    EXPECT_EQ(styleAt(103, 5), styleOf(mac.KeyAttri())) << "the Q typed into old line 100";
    EXPECT_EQ(styleAt(12, 1), styleOf(mac.KeyAttri()));

    // And up: two lines removed above an edited line.
    editor->insertAt(" H", 250, 4);
    editor->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(lineStart(20)),
                          static_cast<long>(lineStart(22) - lineStart(20)));
    styleAll();
    EXPECT_EQ(styleAt(248, 5), styleOf(mac.KeyAttri())) << "the H typed into old line 250";
    EXPECT_EQ(styleAt(20, 0), styleOf(mac.LabelAttri()));
}

TEST_F(MumpsLexerTest, StylingStopsAtTheRequestedEnd)
{
    setText(mLines(300));
    styleUpTo(lineStart(10) - 1);
    EXPECT_EQ(lexer->scannedLineCount(), 10);
    EXPECT_EQ(styleAt(9, 0), styleOf(mac.LabelAttri()));
    EXPECT_EQ(styleAt(20, 0), 0) << "not asked for yet";
    styleAll();
    // The first 10 lines are kept and the other 291 are scanned now.
    EXPECT_EQ(lexer->scannedLineCount(), 301);
    EXPECT_EQ(styleAt(20, 0), styleOf(mac.LabelAttri()));
}

TEST_F(MumpsLexerTest, TextAfterANulByteTakesTheDefaultStyle)
{
    const char bytes[] = " W 1\0 W 2\n Q";
    // Appended with an explicit length, as the text has a zero byte inside; the 1 taken off is the
    // literal's own terminator. The zero byte is at column 4.
    editor->SendScintilla(Sci::SCI_APPENDTEXT, sizeof(bytes) - 1, bytes);
    styleAll();
    EXPECT_EQ(styleAt(0, 1), styleOf(mac.KeyAttri()));
    EXPECT_EQ(styleAt(0, 3), styleOf(mac.NumberAttri()));
    EXPECT_EQ(styleAt(0, 4), 0);
    EXPECT_EQ(styleAt(0, 6), 0);
    // The next line is scanned normally again.
    EXPECT_EQ(styleAt(1, 1), styleOf(mac.KeyAttri()));
}

TEST_F(MumpsLexerTest, SwitchingTheScannerRestylesKeptLines)
{
    TSynMumps m;
    lexer->setHighlighter(&m);
    setText("#define AA 1\n S X=$$$AA\n");
    styleAll();
    // The plain scanner has no preprocessor lines or macros: it sees "#" as a symbol and $$$AA as
    // a user function.
    EXPECT_EQ(styleAt(0, 0), styleOf(m.SymbolAttri()));
    EXPECT_EQ(styleAt(1, 5), styleOf(m.UserFunctionAttri()));
    lexer->setHighlighter(&mac);
    // The text has not changed, so new styles appear only if the switch discards the lines already
    // scanned.
    styleAll();
    EXPECT_EQ(styleAt(0, 0), styleOf(mac.PreprocesorAttri()));
    EXPECT_EQ(styleAt(1, 5), styleOf(mac.MacroAttri()));
}

TEST_F(MumpsLexerTest, RangeChangeRestylesTheFollowingLinesPastTheRequest)
{
    BlockCommentHighlighter blocks;
    lexer->setHighlighter(&blocks);
    setText("a\nb\nc\nd\ne\nf\ng\nh\ni\nj");
    styleAll();
    ASSERT_EQ(lexer->scannedLineCount(), 10);
    const int code = lexer->styleOf(&blocks.m_code);
    const int comment = lexer->styleOf(&blocks.m_comment);
    EXPECT_EQ(styleAt(9, 0), code);

    // Opening a comment in line 2; the editor asks only for line 2.
    editor->insertAt("/*", 2, 0);
    styleUpTo(lineStart(3) - 1);
    EXPECT_EQ(lexer->scannedLineCount(), 18) << "line 2 and the 7 lines after it";
    EXPECT_EQ(styleAt(1, 0), code);
    for (int line = 2; line < 10; ++line)
        EXPECT_EQ(styleAt(line, 0), comment) << line;

    // Closing it in line 5: lines 6 to 9 change back, lines before 5 are kept.
    editor->insertAt("*/", 5, 1);
    styleAll();
    EXPECT_EQ(lexer->scannedLineCount(), 23);
    EXPECT_EQ(styleAt(4, 0), comment);
    EXPECT_EQ(styleAt(5, 2), comment);
    for (int line = 6; line < 10; ++line)
        EXPECT_EQ(styleAt(line, 0), code) << line;
}

} // namespace
