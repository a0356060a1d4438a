// The main window's search commands end to end against the test program's oskrad: Search in
// Files into the Search page (lines, summary, stored choices, the requests it costs),
// Search and Search Again in an editor window, the not-found box, the selection question,
// Replace with its confirmation dialog, and the blank search text.
#include "tests/routineeditor/MainFormFixture.h"

#include "platform/Settings.h"
#include "routineeditor/EditorSettings.h"
#include "routineeditor/search/SearchDialogs.h"

#include <Qsci/qsciscintilla.h>

#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Runs each search command by triggering its menu action while a ModalScript, armed beforehand,
// plays the user. The script waits for a dialog by name, fills it in and presses a button, and the
// trigger returns once the command has finished. What the command did is then read from the Search
// page, the editor's selection, the recorded message boxes and the settings key. Scripts and box
// recorders sit in inner blocks where a later step needs a fresh one. The routines searched are
// put on the server first, so matches and positions follow from those short texts.
class MainFormSearchTest : public MainFormTest
{
protected:
    static QStringList listLines(const QListWidget& list)
    {
        QStringList lines;
        for (int i = 0; i < list.count(); ++i)
            lines << list.item(i)->text();
        return lines;
    }

    // Captures by value because the action runs later, inside the modal dialog, when the arguments
    // of this call are gone. All three choices are set explicitly, so nothing restored from an
    // earlier search can leak in.
    static ModalScript::Action searchFor(const QString& text, bool fromCaret = false,
                                         bool selectedOnly = false)
    {
        return [=](QDialog* dialog) {
            // The cast is unchecked, so the action may be registered just for "TextSearchDialog".
            auto* search = static_cast<TTextSearchDialog*>(dialog);
            search->SetSearchText(text);
            search->SetSearchFromCursor(fromCaret);
            search->SetSearchInSelection(selectedOnly);
            search->btnOK->click();
        };
    }

    // The result is a position counted from the start of the document, not a column in a line.
    long selectionStart(TChildForm& window)
    {
        return window.SynEdit->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    }
};

TEST_F(MainFormSearchTest, SearchInFilesWritesTheSearchPage)
{
    // The word stands on both lines of MFSA1 that hold it, twice on the second, and in capitals in
    // MFSA2. MFSA3 matches the mask but has a type that is not asked for.
    putRoutine("MFSA1", "MAC", {"MFSA1 ; needle", " w \"needle\",needle", " q"});
    putRoutine("MFSA2", "INC", {" #define NEEDLE 1"});
    putRoutine("MFSA3", "INT", {"MFSA3 ; needle in INT is not searched"});
    // Drops the requests made so far, so that the comparison below sees those of the search alone.
    formRecorder->requests.clear();
    {
        ModalScript dialogs;
        dialogs.expect("RoutineSearchDialog", [](QDialog* dialog) {
            auto* search = static_cast<TRoutineSearchDialog*>(dialog);
            EXPECT_EQ(search->TypeText(), "MAC"); // the stored choice's default
            search->SetSearchText("needle");
            // The blanks around the mask are deliberate: the heading, the request and the stored
            // value below hold it trimmed.
            search->cbName->setEditText(" MFSA* ");
            search->SetTypeText("MAC & INC");
            search->btnOK->click();
        });
        form->miSearchInFiles->trigger();
        // Zero pending steps prove that the dialog really opened; without this a command that did
        // nothing would fail less clearly.
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_EQ(listLines(*form->lbSearch),
              (QStringList{"Searching for needle in MFSA*.MAC .INC ",
                           "File MFSA1.MAC, line 1: MFSA1 ; needle",
                           "File MFSA1.MAC, line 2:  w \"needle\",needle",
                           "File MFSA2.INC, line 1:  #define NEEDLE 1",
                           "Found 3 occurrence/s in 2 routine/s."}));
    EXPECT_EQ(form->lbSearch->currentRow(), form->lbSearch->count() - 1);
    EXPECT_TRUE(form->lbSearch->isVisible());
    // The probe and one search request.
    EXPECT_EQ(formRecorder->requests,
              (std::vector<std::string>{"R $$find^%srv()",
                                        "L d find^%srv(\"MAC,INC\",\"MFSA*\",\"needle\",\"\")"}));
    oskra::platform::SettingsKey key = routineEditorKey();
    EXPECT_EQ(key.readString("SearchRoutinesMask"), "MFSA*");
    EXPECT_EQ(key.readString("SearchRoutineType"), "MAC & INC");
    EXPECT_EQ(key.readString("SearchTextHistory"), "needle");

    // The next search starts with an empty line and the stored choices.
    ModalScript again;
    again.expect("RoutineSearchDialog", [](QDialog* dialog) {
        auto* search = static_cast<TRoutineSearchDialog*>(dialog);
        EXPECT_EQ(search->SearchName(), "MFSA*");
        EXPECT_EQ(search->TypeText(), "MAC & INC");
        search->SetSearchText("absent");
        search->btnOK->click();
    });
    form->miSearchInFiles->trigger();
    const QStringList lines = listLines(*form->lbSearch);
    // Stops here on a short list, because the start index size - 3 below would be negative.
    ASSERT_GE(lines.size(), 3);
    // The empty line separates this search from the previous one; the first search, on an empty
    // page, wrote none.
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{"", "Searching for absent in MFSA*.MAC .INC ", "Not found."}));
}

// The window system gives a click on the progress box's Cancel to the box's window first,
// then to the button: the guard that keeps other input out while the search runs must let
// both through, and the search ends cancelled.
TEST_F(MainFormSearchTest, SearchInFilesEndsWhenItsProgressBoxIsCancelled)
{
    // One command writes all 3000 routines, which keeps the search busy long enough for the timer
    // to catch its progress box.
    ASSERT_EQ(connect.Execute("f i=1:1:3000 s r=\"MFSC\"_i,^rMAC(r,1)=\" w needle\",^rMAC(r)=1,"
                              "^rMAC(r,0)=$h"),
              "");
    bool clicked = false;
    QTimer clicker; // runs while the search lets events through
    clicker.setInterval(5);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* progress = form->findChild<QProgressDialog*>("SearchProgress");
        // A tick does nothing while the box is not created or has no native window yet; the next
        // one, 5 ms later, tries again.
        if (clicked || !progress || !progress->windowHandle())
            return;
        auto* cancel = progress->findChild<QPushButton*>();
        // A failure here leaves just the lambda. The flag then stays false, and the check after
        // the search reports it as well.
        ASSERT_NE(cancel, nullptr);
        // Set before the click, since delivering the click can process events and let another tick
        // in.
        clicked = true;
        QTest::mouseClick(progress->windowHandle(), Qt::LeftButton, {},
                          cancel->mapTo(progress, cancel->rect().center()));
    });
    // Must start before the trigger, which does not return until the search has ended.
    clicker.start();
    {
        ModalScript dialogs;
        dialogs.expect("RoutineSearchDialog", [](QDialog* dialog) {
            auto* search = static_cast<TRoutineSearchDialog*>(dialog);
            search->SetSearchText("needle");
            search->cbName->setEditText("MFSC*");
            search->SetTypeText("MAC");
            search->btnOK->click();
        });
        form->miSearchInFiles->trigger();
    }
    clicker.stop();
    EXPECT_TRUE(clicked);
    const QStringList lines = listLines(*form->lbSearch);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith("Search cancelled:")) << lines.last().toStdString();
    // Every routine has one matching line, so a complete search would list at least 3000 lines;
    // fewer means it really stopped early.
    EXPECT_LT(lines.size(), 3000);
    // These routines were written straight into ^rMAC, so they are deleted the same way.
    ASSERT_EQ(connect.Execute("f i=1:1:3000 k ^rMAC(\"MFSC\"_i)"), "");
}

TEST_F(MainFormSearchTest, SearchInFilesRefusesABlankText)
{
    MessageBoxScript boxes;
    ModalScript dialogs;
    dialogs.expect("RoutineSearchDialog", [](QDialog* dialog) {
        auto* search = static_cast<TRoutineSearchDialog*>(dialog);
        search->SetSearchText("   ");
        search->cbName->setEditText("A*");
        search->btnOK->click();
    });
    form->miSearchInFiles->trigger();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, "The search string cannot be blank.");
    EXPECT_EQ(boxes.calls()[0].icon, QMessageBox::Critical);
    // An empty page shows that the refusal comes before the heading line is written.
    EXPECT_EQ(form->lbSearch->count(), 0);
}

TEST_F(MainFormSearchTest, SearchThenSearchAgainFromTheCaret)
{
    putRoutine("MFSB", "INT", {"MFSB ; needle", " w 1", " s needle=2", " q needle"});
    TChildForm* window = openRoutine("MFSB", "INT");
    ASSERT_NE(window, nullptr);
    // Caret at the end, but the first search covers the whole text.
    window->SynEdit->setCursorPosition(3, 5);
    {
        ModalScript dialogs;
        dialogs.expect("TextSearchDialog", searchFor("  needle "));
        form->miSearch->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_EQ(window->SynEdit->selectedText(), "needle");
    // "MFSB ; " is 7 characters long, so the first match begins at position 7.
    EXPECT_EQ(selectionStart(*window), 7);
    // No dialog is scripted from here on: Search Again reuses the stored text and goes on from the
    // match just selected.
    form->miSearchAgain->trigger();
    int line = 0, index = 0;
    window->SynEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    form->miSearchAgain->trigger();
    window->SynEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    // Past the last match: the box, and the selection collapses to its end.
    MessageBoxScript boxes;
    form->miSearchAgain->trigger();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, "Search text \"needle\" not found.");
    EXPECT_FALSE(window->SynEdit->hasSelectedText());
    // The history is one string with entries separated by CR LF, the latest first; the blanks
    // typed around the word are gone.
    EXPECT_EQ(routineEditorKey().readString("SearchTextHistory").split("\r\n").first(), "needle");
}

TEST_F(MainFormSearchTest, SelectedTextOnlyWithoutSelectionAsks)
{
    putRoutine("MFSC", "INT", {"MFSC ; needle"});
    TChildForm* window = openRoutine("MFSC", "INT");
    ASSERT_NE(window, nullptr);
    {
        MessageBoxScript boxes;
        // Answering No gives up the search and leaves the choice switched on.
        boxes.answer(QMessageBox::No);
        ModalScript dialogs;
        dialogs.expect("TextSearchDialog", searchFor("needle", false, true));
        form->miSearch->trigger();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.calls()[0].text, "There is no selection available, search whole text?");
        EXPECT_FALSE(window->SynEdit->hasSelectedText());
        EXPECT_TRUE(form->Settings.SearchInSelectionOnly);
    }
    MessageBoxScript boxes;
    boxes.answer(QMessageBox::Yes);
    ModalScript dialogs;
    dialogs.expect("TextSearchDialog", searchFor("needle", false, true));
    form->miSearch->trigger();
    EXPECT_EQ(window->SynEdit->selectedText(), "needle");
    // Off until the next dialog, but still stored as chosen.
    EXPECT_FALSE(form->Settings.SearchInSelectionOnly);
    // The two values differ on purpose: Yes switches the option off in memory for this search,
    // while the settings key keeps what the user ticked.
    EXPECT_TRUE(routineEditorKey().readBool("SearchInSelectionOnly", false));
}

TEST_F(MainFormSearchTest, ReplaceAsksThroughTheConfirmDialog)
{
    putRoutine("MFSD", "INT", {"MFSD ; old", " w old", " w old", " w old"});
    TChildForm* window = openRoutine("MFSD", "INT");
    ASSERT_NE(window, nullptr);
    ModalScript dialogs;
    dialogs.expect("TextReplaceDialog", [](QDialog* dialog) {
        auto* replace = static_cast<TTextReplaceDialog*>(dialog);
        replace->SetSearchText("old");
        replace->SetReplaceText("new");
        replace->btnOK->click();
    });
    // Builds one answer to the confirmation. The lambda keeps the bare pointer, which is fine for
    // the string literals passed below.
    auto press = [](const char* button) {
        return [button](QDialog* dialog) {
            EXPECT_EQ(static_cast<TConfirmReplaceDialog*>(dialog)->lblConfirmation->text(),
                      "Replace this occurence of \"old\"?");
            dialog->findChild<QPushButton*>(button)->click();
        };
    };
    dialogs.expect("ConfirmReplaceDialog", press("btnReplace"));
    dialogs.expect("ConfirmReplaceDialog", press("btnSkip"));
    dialogs.expect("ConfirmReplaceDialog", press("btnReplaceAll"));
    form->miReplace->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(window->Lines(),
              (std::vector<std::string>{"MFSD ; new", " w old", " w new", " w new"}));
    // The dialog is freed after the command.
    EXPECT_EQ(ConfirmReplaceDialog, nullptr);
    EXPECT_EQ(routineEditorKey().readString("ReplaceTextHistory"), "new");
}

TEST_F(MainFormSearchTest, BlankSearchTextIsRefused)
{
    putRoutine("MFSE", "INT", {"MFSE ; x"});
    // The routine has to be open because this command works on the active editor window.
    ASSERT_NE(openRoutine("MFSE", "INT"), nullptr);
    MessageBoxScript boxes;
    ModalScript dialogs;
    dialogs.expect("TextSearchDialog", searchFor("   "));
    form->miSearch->trigger();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, "The search string cannot be blank.");
    // The same text as in Search in Files, but shown with the Information icon instead of
    // Critical.
    EXPECT_EQ(boxes.calls()[0].icon, QMessageBox::Information);
}

} // namespace
