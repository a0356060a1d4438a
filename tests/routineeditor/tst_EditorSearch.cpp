// Search and replace in a real QsciScintilla (offscreen): a table of text options → the
// match selected, for plain text, letter case, whole words, regular expressions, from the
// caret or the whole text, the selection only and both directions; Replace All with and
// without the confirmation, its answers, the selection as its scope and its one undo step;
// the search dialogs' histories and the confirmation's placement.
#include "routineeditor/search/EditorSearch.h"
#include "routineeditor/search/SearchDialogs.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace oskra::routineeditor {
namespace {

// Offsets: alpha 0-5, beta 6-10, Alpha 11-16, beta 17-21, alphabet 22-30, alpha 31-36.
const char* const Text = "alpha beta Alpha\nbeta alphabet alpha\n";

long selStart(QsciScintilla& e)
{
    return e.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
}
long selEnd(QsciScintilla& e)
{
    return e.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
}
void select(QsciScintilla& e, long anchor, long caret)
{
    e.SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

struct FindCase
{
    const char* search;
    const char* flags;  // c case, w whole word, r regex, b backwards, a entire scope, s selection
    long anchor, caret; // the selection before the search
    long start, end;    // the match selected; -1 when none is found
};

TSynSearchOptions optionsOf(const std::string& flags)
{
    TSynSearchOptions options;
    options.ssoMatchCase = flags.find('c') != std::string::npos;
    options.ssoWholeWord = flags.find('w') != std::string::npos;
    options.ssoBackwards = flags.find('b') != std::string::npos;
    options.ssoEntireScope = flags.find('a') != std::string::npos;
    options.ssoSelectedOnly = flags.find('s') != std::string::npos;
    return options;
}

TSynSearchEngine engineOf(const std::string& flags)
{
    return flags.find('r') != std::string::npos ? TSynSearchEngine::SynEditRegexSearch
                                                : TSynSearchEngine::SynEditSearch;
}

class EditorFindTest : public testing::TestWithParam<FindCase>
{
};

TEST_P(EditorFindTest, SelectsTheMatch)
{
    const FindCase& c = GetParam();
    QsciScintilla editor;
    editor.setText(Text);
    select(editor, c.anchor, c.caret);
    const int handled = SearchReplace(editor, c.search, {}, optionsOf(c.flags), engineOf(c.flags));
    const std::string what = std::string(c.search) + " [" + c.flags + "]";
    if (c.start < 0) {
        EXPECT_EQ(handled, 0) << what;
        return;
    }
    EXPECT_EQ(handled, 1) << what;
    EXPECT_EQ(selStart(editor), c.start) << what;
    EXPECT_EQ(selEnd(editor), c.end) << what;
}

const FindCase findCases[] = {
    // plain text over the whole text, then letter case
    {"alpha", "a", 20, 20, 0, 5},
    {"Alpha", "ac", 0, 0, 11, 16},
    {"gamma", "a", 0, 0, -1, -1},
    // from the caret: after the selection forwards, before it backwards
    {"alpha", "", 1, 1, 11, 16},
    {"alpha", "c", 1, 1, 22, 27},
    {"alpha", "", 0, 5, 11, 16},
    {"alpha", "c", 30, 30, 31, 36},
    {"alpha", "bc", 30, 30, 22, 27},
    {"alpha", "b", 11, 16, 0, 5},
    {"alpha", "c", 32, 32, -1, -1},
    // whole words
    {"alpha", "cw", 1, 1, 31, 36},
    {"alph", "aw", 0, 0, -1, -1},
    // backwards over the whole text starts at its end
    {"alpha", "ab", 0, 0, 31, 36},
    // the selection only
    {"alpha", "s", 17, 30, 22, 27},
    {"alpha", "sw", 17, 30, -1, -1},
    {"alpha", "sb", 0, 30, 22, 27},
    // regular expressions: syntax, case, whole words, direction
    {"b[a-z]+t", "ar", 0, 0, 6, 9},
    {"^ALPHA", "ar", 0, 0, 0, 5},
    {"^ALPHA", "arc", 0, 0, -1, -1},
    {"alp[a-z]", "ar", 0, 0, 0, 4},
    {"alp[a-z]", "arw", 0, 0, -1, -1},
    {"al[a-z]+", "rwc", 1, 1, 22, 30},
    {"be[a-z]+", "arb", 0, 0, 27, 30},
};

INSTANTIATE_TEST_SUITE_P(Find, EditorFindTest, testing::ValuesIn(findCases));

struct ReplaceRun
{
    QsciScintilla editor;
    std::vector<TSynReplaceAction> answers;
    std::vector<std::pair<int, int>> asked;

    int replaceAll(const QString& search, const char* flags, bool prompt)
    {
        TSynSearchOptions options = optionsOf(flags);
        options.ssoReplace = options.ssoReplaceAll = true;
        options.ssoPrompt = prompt;
        return SearchReplace(editor, search, "X", options, engineOf(flags), [this](int l, int i) {
            asked.emplace_back(l, i);
            return asked.size() <= answers.size() ? answers[asked.size() - 1] : raCancel;
        });
    }
};

TEST(EditorReplaceTest, ReplaceAllWithoutConfirmationIsOneUndoStep)
{
    ReplaceRun run;
    run.editor.setText(Text);
    EXPECT_EQ(run.replaceAll("alpha", "a", false), 4);
    EXPECT_EQ(run.editor.text(), "X beta X\nbeta Xbet X\n");
    EXPECT_TRUE(run.asked.empty());
    run.editor.undo();
    EXPECT_EQ(run.editor.text(), Text);

    run.editor.setText(Text);
    EXPECT_EQ(run.replaceAll("alpha", "aw", false), 3);
    EXPECT_EQ(run.editor.text(), "X beta X\nbeta alphabet X\n");

    run.editor.setText(Text);
    select(run.editor, 17, 37);
    EXPECT_EQ(run.replaceAll("alpha", "s", false), 2);
    EXPECT_EQ(run.editor.text(), "alpha beta Alpha\nbeta Xbet X\n");

    run.editor.setText(Text);
    EXPECT_EQ(run.replaceAll("al[a-z]+", "arw", false), 4);
    EXPECT_EQ(run.editor.text(), "X beta X\nbeta X X\n");
}

TEST(EditorReplaceTest, ConfirmationAnswersReplaceSkipAllAndCancel)
{
    ReplaceRun run;
    run.editor.setText(Text);
    run.answers = {raReplace, raSkip, raReplaceAll};
    EXPECT_EQ(run.replaceAll("alpha", "a", true), 4);
    EXPECT_EQ(run.editor.text(), "X beta Alpha\nbeta Xbet X\n");
    // Asked at each match's line and index until "Yes to all".
    EXPECT_EQ(run.asked, (std::vector<std::pair<int, int>>{{0, 0}, {0, 7}, {1, 5}}));

    ReplaceRun cancelled;
    cancelled.editor.setText(Text);
    cancelled.answers = {raSkip, raCancel};
    cancelled.replaceAll("alpha", "a", true);
    EXPECT_EQ(cancelled.editor.text(), Text);
    EXPECT_EQ(cancelled.asked.size(), 2u);
}

TEST(SearchDialogsTest, HistoriesMoveTheTextToTheTopAndKeepTen)
{
    QStringList items{"a", "b", "c"};
    MoveToTop(items, "c");
    EXPECT_EQ(items, (QStringList{"c", "a", "b"}));
    MoveToTop(items, "new");
    EXPECT_EQ(items, (QStringList{"new", "c", "a", "b"}));
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QString::number(i);
    EXPECT_EQ(HistoryText(many), "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
    EXPECT_EQ(HistoryItems(""), QStringList());

    TTextReplaceDialog dialog;
    dialog.SetSearchTextHistory("x\r\ny");
    dialog.SetSearchText("y");
    dialog.SetReplaceTextHistory("r1");
    dialog.SetReplaceText("r2");
    dialog.accept();
    EXPECT_EQ(dialog.SearchTextHistory(), "y\r\nx");
    EXPECT_EQ(dialog.ReplaceTextHistory(), "r2\r\nr1");
    EXPECT_EQ(dialog.SearchText(), "y");
}

TEST(SearchDialogsTest, RoutineSearchDialogOffersTheFiveTypesAndHidesEditorOptions)
{
    TRoutineSearchDialog dialog;
    ASSERT_EQ(dialog.cbType->count(), 5);
    EXPECT_EQ(dialog.cbType->itemText(3), "MAC & INC");
    EXPECT_EQ(dialog.TypeIndex(), 3);
    EXPECT_TRUE(dialog.cbSearchFromCursor->isHidden());
    EXPECT_TRUE(dialog.cbSearchSelectedOnly->isHidden());
    EXPECT_TRUE(dialog.rgSearchDirection->isHidden());
    dialog.SetTypeText("ALL Types");
    EXPECT_EQ(dialog.TypeIndex(), 4);
    dialog.SetTypeText("BAS");
    EXPECT_EQ(dialog.TypeIndex(), -1);

    dialog.SetNameHistory("ABC*\r\nXY?");
    EXPECT_EQ(dialog.SearchName(), "ABC*");
    dialog.cbName->setEditText("XY?");
    dialog.SetSearchText("t");
    dialog.accept();
    EXPECT_EQ(dialog.NameHistory(), "XY?\r\nABC*");
    // A blank name stays out of the history.
    dialog.cbName->setEditText("  ");
    dialog.accept();
    EXPECT_EQ(dialog.NameHistory(), "XY?\r\nABC*");
}

TEST(SearchDialogsTest, ConfirmationPlacesItselfBesideTheMatch)
{
    TConfirmReplaceDialog dialog;
    const int w = dialog.width();
    const int h = dialog.height();
    const QRect area(100, 100, 800, 600);
    struct Case
    {
        int x, below, line;
        int left, top;
    };
    for (const Case& c : {
             Case{150, 220, 200, 150, 224},           // high up: below the line
             Case{150, 600, 580, 150, 580 - h - 4},   // low down: above the line
             Case{880, 220, 200, 100 + 800 - w, 224}, // pushed left off the right edge
         }) {
        dialog.PrepareShow(area, c.x, c.below, c.line, "abc");
        EXPECT_EQ(dialog.pos(), QPoint(c.left, c.top)) << c.x << "," << c.below;
    }
    dialog.PrepareShow(QRect(100, 100, w - 10, 600), 150, 220, 200, "abc");
    EXPECT_EQ(dialog.x(), 100 + (w - 10 - w) / 2);
    EXPECT_EQ(dialog.lblConfirmation->text(), "Replace this occurence of \"abc\"?");

    ConfirmReplaceDialog = new TConfirmReplaceDialog;
    delete ConfirmReplaceDialog;
    EXPECT_EQ(ConfirmReplaceDialog, nullptr);
}

} // namespace
} // namespace oskra::routineeditor
