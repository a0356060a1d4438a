// Compiling from the Routine Editor's main window against a real oskrad: Compile Current
// with and without a save before it (and Compile Routine on Save compiling once), the
// server's error lines and the summaries in the compile list, Go to Line from both lists
// and from a mouse double-click, INC and unnamed windows compiling nothing, Compile All,
// the 500-line limit and the lists' pop-up menu with the clipboard.
#include "tests/routineeditor/MainFormFixture.h"

#include "platform/ByteText.h"
#include "routineeditor/RoutineStorage.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QClipboard>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

using oskra::platform::toQString;

namespace {

// Compiles routines from the main window and checks the two traces a compilation leaves: the
// requests recorded in formRecorder and the rows of lbCompile, which CompileText mirrors as plain
// text. The usual path is to store a routine, open it, empty the recorder, trigger a menu action
// and then compare both traces. The recorder has to be emptied after openRoutine, because opening
// sends reads of its own that would be counted too. Go to Line closes the circle: it takes a row
// of the compile or search list back to a caret line in a routine window.
class MainFormCompileTest : public MainFormTest
{
protected:
    QStringList compileLines() const
    {
        QStringList lines;
        for (int row = 0; row < form->lbCompile->count(); ++row)
            lines << form->lbCompile->item(row)->text();
        return lines;
    }

    // Counts what was sent since the recorder was last cleared. Matching by prefix leaves out the
    // routine name, so one count can cover several routines.
    int requestsStartingWith(const std::string& start) const
    {
        return static_cast<int>(
            std::count_if(formRecorder->requests.begin(), formRecorder->requests.end(),
                          [&](const std::string& request) { return request.starts_with(start); }));
    }

    // A MAC routine first sends a macro step that begins with "T s cresult='$$COMP^%MPP(". This
    // prefix does not match that step, so a MAC whose macro step succeeds counts once, like an
    // INT.
    int compileRequests() const { return requestsStartingWith("T s cresult=$g(cresult)+"); }

    // Selects the first line of a list that starts with start; false when there is none.
    static bool selectLine(QListWidget& list, const QString& start)
    {
        for (int row = 0; row < list.count(); ++row) {
            if (list.item(row)->text().startsWith(start)) {
                list.setCurrentRow(row);
                return true;
            }
        }
        // The current row stays as it was, so callers assert the result before they act on the
        // selection.
        return false;
    }

    // The editor counts lines from 0 and the tests count from 1: a caret set with
    // setCursorPosition(0, 0) is reported as 1.
    static int caretLine(TChildForm& window)
    {
        int line = 0, index = 0;
        window.SynEdit->getCursorPosition(&line, &index);
        return line + 1;
    }
};

TEST_F(MainFormCompileTest, SyntaxErrorGivesTheServerLineTheSummaryAndGoToLine)
{
    // The third line lacks its closing parenthesis; the error is expected there.
    putRoutine("CWE", "INT", {"CWE ; broken", " s x=1", " s x=(1", " q"});
    TChildForm* window = openRoutine("CWE", "INT");
    ASSERT_NE(window, nullptr);
    // Switches the output window off first, so the visibility checks below show that compiling
    // brings it up.
    form->miOutputWindowClick(false);
    formRecorder->requests.clear();

    form->miCompileSelected->trigger();

    // Unmodified and the server copy unchanged: compiled without a save.
    const std::vector<std::string> expected = {
        "R $g(" + std::string("^|\"SAMPLES\"|ROUTINE(\"CWE\",0))"), "W cresult=0",
        "T s cresult=$g(cresult)+$v(\"rou\",\"c\",\"CWE\")", "R cresult"};
    // The order matters: the compile request adds to whatever cresult holds, so it is set to 0
    // first and read back last. The read of node 0 before them fetches the stamp that tells
    // whether the server copy has changed.
    EXPECT_EQ(formRecorder->requests, expected);
    EXPECT_TRUE(form->BottomDocPanel->isVisible());
    EXPECT_TRUE(form->miOutputWindow->isChecked());
    EXPECT_EQ(form->NB->currentIndex(), 0);
    const QStringList lines = compileLines();
    // Heading, at least one server line and the summary. The server may print more than one line
    // for an error, hence a minimum, which also guards the index below.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), "Compile routine CWE.INT");
    // The server counts from the routine's first line as 0, so 2^CWE is the third line.
    EXPECT_TRUE(lines[1].startsWith(" ERROR: 2^CWE ")) << lines[1].toStdString();
    EXPECT_EQ(lines.last(), "Errors while compile routine CWE.INT");
    // CompileText ends every row with a line feed, the last one included.
    EXPECT_EQ(form->CompileText, lines.join('\n') + '\n');

    window->SynEdit->setCursorPosition(0, 0);
    ASSERT_TRUE(selectLine(*form->lbCompile, " ERROR:"));
    form->miGoToLine->trigger();
    EXPECT_EQ(caretLine(*window), 3);
    EXPECT_EQ(form->FocusTarget.data(), window);
}

TEST_F(MainFormCompileTest, MacroErrorGoesToTheMacLineOnDoubleClick)
{
    putRoutine("CWM", "MAC", {"CWM ; macro source", " s x=1", "#frob", " q"});
    TChildForm* window = openRoutine("CWM", "MAC");
    ASSERT_NE(window, nullptr);
    form->miCompileSelected->trigger();
    const QStringList lines = compileLines();
    ASSERT_TRUE(selectLine(*form->lbCompile, " MACRO ERROR: in CWM.MAC line 3, "))
        << lines.join('|').toStdString();
    EXPECT_EQ(lines.last(), "Errors while compile routine CWM.MAC");

    // Another line is current; the double-click selects the clicked line first.
    form->lbCompile->setCurrentRow(0);
    window->SynEdit->setCursorPosition(0, 0);
    int row = 0;
    // The loop has no end check of its own; the assertion on selectLine above guarantees that a
    // matching row exists.
    while (!form->lbCompile->item(row)->text().startsWith(" MACRO ERROR"))
        ++row;
    QListWidget& list = *form->lbCompile;
    // visualItemRect gives viewport coordinates, so the clicks go to the viewport and not to the
    // list widget.
    const QPoint point = list.visualItemRect(list.item(row)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(list.currentRow(), row);
    EXPECT_EQ(form->ActiveChild(), window);
    EXPECT_EQ(caretLine(*window), 3);
}

TEST_F(MainFormCompileTest, ModifiedRoutineIsSavedThenCompiledOnce)
{
    // With the option on, the save already compiles and Compile Current must not do it again; with
    // it off, Compile Current has to do it itself. Either way one compile request is expected.
    for (const bool compileOnSave : {false, true}) {
        // Storing the two-line text again in each pass keeps the appended line at node 3, which is
        // read back below.
        putRoutine("CWS", "INT", {"CWS ; fine", " q"});
        TChildForm* window = openRoutine("CWS", "INT");
        ASSERT_NE(window, nullptr);
        form->Settings.CompileOnSave = compileOnSave;
        window->SynEdit->append(" w 1\n");
        ASSERT_TRUE(window->Modified());
        formRecorder->requests.clear();
        // Removes the first pass's rows, so the second pass can compare the whole list.
        form->miClearListClick();

        window->SynEdit->setFocus();
        form->miCompileSelected->trigger();

        EXPECT_FALSE(window->Modified());
        EXPECT_EQ(connect.Read("^ROUTINE(\"CWS\",3)"), " w 1");
        // A save begins by killing the stored routine, so one "K " request stands for one save.
        EXPECT_EQ(requestsStartingWith("K "), 1) << compileOnSave;
        EXPECT_EQ(compileRequests(), 1) << compileOnSave;
        // The flag tells which of the two paths did the compiling.
        EXPECT_EQ(form->CompiledBySave, compileOnSave);
        const QStringList expected{"Compile routine CWS.INT", "Compilation finished successfully."};
        EXPECT_EQ(compileLines(), expected) << compileOnSave;
        // The next pass opens the same routine and needs a new window with the freshly stored
        // text, so this one is closed and its pending events are processed first.
        window->SubWindow()->close();
        QApplication::processEvents();
    }
}

TEST_F(MainFormCompileTest, CompileOnSaveCompilesEverySave)
{
    putRoutine("CWO", "INT", {"CWO q"});
    TChildForm* window = openRoutine("CWO", "INT");
    ASSERT_NE(window, nullptr);
    form->Settings.CompileOnSave = true;
    form->Settings.ShowDateTime = true;
    window->SynEdit->append(" w 1\n");
    formRecorder->requests.clear();
    window->SynEdit->setFocus();
    form->miSave->trigger();
    EXPECT_EQ(compileRequests(), 1);
    const QStringList lines = compileLines();
    // A routine without errors adds no server line between the heading and the summary.
    ASSERT_EQ(lines.size(), 2);
    // With the date option each line of the editor starts with the date and a blank.
    EXPECT_TRUE(lines[0].endsWith(" Compile routine CWO.INT")) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].startsWith("Compile"));
    EXPECT_TRUE(lines[1].endsWith(" Compilation finished successfully."));
}

TEST_F(MainFormCompileTest, UnnamedWindowIsNamedSavedAndCompiledUnlessCancelled)
{
    form->miNew->trigger();
    TChildForm* window = form->ActiveChild();
    ASSERT_NE(window, nullptr);
    window->SynEdit->setText("CWN ; new\n q\n");
    {
        ModalScript dialogs;
        // Compiling needs a stored, named routine, so the save dialog comes first, and cancelling
        // it drops the whole command.
        dialogs.expect("SaveRoutineForm", cancelDialog);
        formRecorder->requests.clear();
        form->miCompileSelected->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_TRUE(window->RoutineName.empty());
    EXPECT_EQ(compileRequests(), 0);

    ModalScript dialogs;
    dialogs.expect("SaveRoutineForm", chooseRoutine("CWN", "INT"));
    form->miCompileSelected->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(window->RoutineEntry(), "CWN.INT");
    EXPECT_EQ(connect.Read("^ROUTINE(\"CWN\",1)"), "CWN ; new");
    EXPECT_EQ(compileRequests(), 1);
    EXPECT_EQ(compileLines().last(), "Compilation finished successfully.");
}

TEST_F(MainFormCompileTest, RightPressSelectsTheLineTheMenuActsOn)
{
    form->WriteCompileList("first\nsecond\nthird\n");
    QListWidget& list = *form->lbCompile;
    // Writing leaves the last row current. Row 0 afterwards can therefore only come from the right
    // press.
    ASSERT_EQ(list.currentRow(), 2);
    const QPoint point = list.visualItemRect(list.item(0)).center();
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, point);
    QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, point);
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_TRUE(list.item(0)->isSelected());
    form->miCopyLine->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first");
}

TEST_F(MainFormCompileTest, IncRoutineShowsThePanelAndCompilesNothing)
{
    putRoutine("CWI", "INC", {" ; include"});
    TChildForm* window = openRoutine("CWI", "INC");
    ASSERT_NE(window, nullptr);
    form->miOutputWindowClick(false);
    formRecorder->requests.clear();
    form->miCompileSelected->trigger();
    EXPECT_TRUE(form->BottomDocPanel->isVisible());
    EXPECT_EQ(compileRequests(), 0);
    // Not even the reset of cresult is sent, so an INC is turned away before the first compile
    // request.
    EXPECT_EQ(requestsStartingWith("W cresult"), 0);
    EXPECT_TRUE(compileLines().isEmpty());

    // The editor's own context menu item runs the same command.
    window->SynEdit->append(" ; more\n");
    // Compile on Save is another way into compiling. The window below does get saved, yet an INC
    // must not be compiled on this path either.
    form->Settings.CompileOnSave = true;
    window->Compile1->trigger();
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(compileRequests(), 0);
}

TEST_F(MainFormCompileTest, CompileAllWithAnUnnamedWindowCompilesNothing)
{
    putRoutine("CWA", "INT", {"CWA q"});
    // This routine could be compiled by itself, so a count of 0 below shows that one cancelled
    // name stops the whole run before it starts.
    ASSERT_NE(openRoutine("CWA", "INT"), nullptr);
    form->miNew->trigger();
    form->ActiveChild()->SynEdit->setText("X q\n");
    ModalScript dialogs;
    dialogs.expect("SaveRoutineForm", cancelDialog);
    formRecorder->requests.clear();
    form->miCompileAll->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(compileRequests(), 0);
    EXPECT_TRUE(compileLines().isEmpty());
}

TEST_F(MainFormCompileTest, CompileAllCompilesEveryNamedRoutineInOrder)
{
    putRoutine("CWB", "INT", {"CWB q"});
    putRoutine("CWC", "MAC", {"CWC ; macro", " s x=(1", " q"});
    putRoutine("CWD", "INC", {" ; include"});
    // One window of each type, opened in the order in which the compile list must name them.
    for (const char* name : {"CWB", "CWC", "CWD"})
        ASSERT_NE(openRoutine(name, name == std::string("CWB")   ? "INT"
                                    : name == std::string("CWC") ? "MAC"
                                                                 : "INC"),
                  nullptr);
    // With text already in the list, the run first adds an empty row, which is lines[1] below.
    form->WriteCompileList("earlier\n");
    formRecorder->requests.clear();
    form->Settings.ShowDateTime = true;
    form->miCompileAll->trigger();

    // One for CWB and one for the code made from CWC; the INC adds none and is also left out of
    // the "Compile 2 routines" heading.
    EXPECT_EQ(compileRequests(), 2);
    EXPECT_EQ(requestsStartingWith("T s cresult='$$COMP^%MPP(\"CWC\")"), 1);
    const QStringList lines = compileLines();
    ASSERT_GE(lines.size(), 6) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "earlier");
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lines[2].endsWith(" Compile 2 routines")) << lines[2].toStdString();
    EXPECT_FALSE(lines[2].startsWith(" "));
    // In Compile All only the heading and the summary carry the date. The rows for single routines
    // do not, although the option is on.
    EXPECT_EQ(lines[3], "Compile routine CWB.INT");
    EXPECT_EQ(lines[4], "Compile routine CWC.MAC");
    // CWC passes the macro step and fails in the compile step, so its error has the INT form:
    // offset 1 is the second line, " s x=(1".
    EXPECT_TRUE(lines[5].startsWith(" ERROR: 1^CWC ")) << lines[5].toStdString();
    EXPECT_TRUE(lines.last().endsWith(" Errors while compile routines."));

    // Without the date option there is no header.
    form->Settings.ShowDateTime = false;
    form->miClearListClick();
    form->miCompileAll->trigger();
    EXPECT_EQ(compileLines().value(0), "Compile routine CWB.INT");
}

TEST_F(MainFormCompileTest, The501stLineRemovesLines1To100)
{
    // Exactly 500 rows are still kept in full; the "\r\n" ends a row and does not add an empty
    // one.
    for (int n = 1; n <= 500; ++n)
        form->WriteCompileList("line " + std::to_string(n) + "\r\n");
    ASSERT_EQ(form->lbCompile->count(), 500);
    form->WriteCompileList("line 501\r\n");
    // 501 rows minus the first 100 leaves 401, so the last row has index 400.
    ASSERT_EQ(form->lbCompile->count(), 401);
    EXPECT_EQ(form->lbCompile->item(0)->text(), "line 101");
    EXPECT_EQ(form->lbCompile->currentRow(), 400);
    // The text is cut together with the rows and holds plain line feeds, although "\r\n" was
    // written.
    EXPECT_TRUE(form->CompileText.startsWith("line 101\nline 102\n"));
    EXPECT_EQ(form->CompileText.count('\n'), 401);
}

TEST_F(MainFormCompileTest, GoToLineOnOtherShapesDoesNothing)
{
    putRoutine("CWG", "INT", {"CWG q"});
    TChildForm* window = openRoutine("CWG", "INT");
    ASSERT_NE(window, nullptr);
    form->WriteCompileList("Compile routine CWG.INT\n ERROR: 0^NOSUCHRTN missing\n");
    form->lbSearch->addItems({"Found 1 lines", "File CWG.INT, line 1: CWG q"});
    for (int row : {0, 1}) {
        form->lbCompile->setCurrentRow(row);
        // Cleared for each row, so the count below belongs to that row alone: the heading sends
        // nothing, while for the missing routine the server has to be asked once.
        formRecorder->requests.clear();
        form->miGoToLine->trigger();
        // A line of another shape sends nothing; a routine that does not exist opens nothing.
        EXPECT_EQ(formRecorder->requests.size(), row == 0 ? 0u : 1u);
        EXPECT_EQ(form->ChildForms().size(), 1);
        EXPECT_EQ(form->ActiveChild(), window);
    }
    // The search page: its own line shape, and the other lines do nothing either.
    form->TabSet1->setCurrentIndex(1);
    ASSERT_EQ(form->NB->currentWidget(), form->lbSearch);
    // Row 0 is the "Found 1 lines" summary; the row below it would have the right shape.
    form->lbSearch->setCurrentRow(0);
    formRecorder->requests.clear();
    form->miGoToLine->trigger();
    EXPECT_TRUE(formRecorder->requests.empty());
}

TEST_F(MainFormCompileTest, SearchLineOpensTheRoutineAtItsLine)
{
    putRoutine("CWF", "MAC", {"CWF ; one", " s a=1", " s b=2", " q"});
    // The row is put in by hand, without a search. Name, type and line all come from its text, and
    // the line is counted from 1.
    form->lbSearch->addItem("File CWF.MAC, line 3:  s b=2");
    form->TabSet1->setCurrentIndex(1);
    form->lbSearch->setCurrentRow(0);
    form->miGoToLine->trigger();
    TChildForm* window = form->ActiveChild();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->RoutineEntry(), "CWF.MAC");
    EXPECT_EQ(caretLine(*window), 3);
}

TEST_F(MainFormCompileTest, PopupCopiesAndClearsTheCurrentPage)
{
    // The lambda is called on the spot; separators are shown as "-" so their places are compared
    // too.
    const QStringList names = [this] {
        QStringList texts;
        for (QAction* action : form->pmSearchCompile->actions())
            texts << (action->isSeparator() ? "-" : action->text());
        return texts;
    }();
    EXPECT_EQ(names, (QStringList{"Copy All", "Copy Line", "-", "Go to Line", "-", "Clear"}));

    form->WriteCompileList("first\nsecond\n");
    form->lbSearch->addItems({"File A.INT, line 1: x", "Found 1 lines"});
    QClipboard* clipboard = QGuiApplication::clipboard();
    form->miCopyAll->trigger();
    // Copy All puts line feeds between rows only, with none at the end, unlike CompileText.
    EXPECT_EQ(clipboard->text(), "first\nsecond");
    form->lbCompile->setCurrentRow(0);
    form->miCopyLine->trigger();
    EXPECT_EQ(clipboard->text(), "first");
    // No selection: Copy Line leaves the clipboard alone.
    form->lbCompile->clearSelection();
    // The clipboard still holds "first", which a wrong copy would write again unnoticed, so a
    // different text is set.
    clipboard->setText("kept");
    form->miCopyLine->trigger();
    EXPECT_EQ(clipboard->text(), "kept");

    form->TabSet1->setCurrentIndex(1);
    form->miCopyAll->trigger();
    EXPECT_EQ(clipboard->text(), "File A.INT, line 1: x\nFound 1 lines");
    form->miClearList->trigger();
    EXPECT_EQ(form->lbSearch->count(), 0);
    // Clear acts on the page that is showing: the compile rows and CompileText survive clearing
    // the search page.
    EXPECT_EQ(form->lbCompile->count(), 2);
    EXPECT_FALSE(form->CompileText.isEmpty());

    form->TabSet1->setCurrentIndex(0);
    form->miClearList->trigger();
    EXPECT_EQ(form->lbCompile->count(), 0);
    // Rows and text must be emptied together, or the next compilation would find old text and
    // start with an empty row.
    EXPECT_TRUE(form->CompileText.isEmpty());
    // After Clear the next compilation starts without a separating blank line.
    form->WriteCompileList("next\n");
    EXPECT_EQ(form->CompileText, "next\n");
}

TEST_F(MainFormCompileTest, OutputOutsideACompilationIsDropped)
{
    putRoutine("CWR", "INT", {"CWR q"});
    // The server's terminal output reaches the list only while a compilation runs; this text
    // arrives outside one.
    form->Connection().ExecuteTerminal("w \"stray\",!");
    EXPECT_TRUE(compileLines().isEmpty());
    // A routine read binds its own handler: its text does not reach the list either.
    ASSERT_NE(openRoutine("CWR", "INT"), nullptr);
    // Opening has the server write out the routine's lines as terminal output as well, so this
    // path could also have filled the list.
    EXPECT_TRUE(compileLines().isEmpty());
}

} // namespace
