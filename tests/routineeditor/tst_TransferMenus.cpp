// File | Import and Export of the Routine Editor end to end against a real oskrad with
// SAMPLES, through every dialog they show: the open and save dialogs, the routine import
// wizard with its overwrite question, compile output and Cancel, the global import's
// layout confirmation and its progress window's Cancel, the global and bytecode selection
// dialogs, the autoload headers, and the bytecode list with its CRC check. Files written
// by an export are read back by the matching import. Offscreen.
#include "tests/routineeditor/MainFormFixture.h"

#include "platform/ByteText.h"
#include "transfer/GlobalFile.h"
#include "transfer/RoutineFile.h"
#include "transfer/TransferItems.h"
#include "transfer/dialogs/BCListForm.h"
#include "transfer/dialogs/CheckList.h"
#include "transfer/dialogs/ImportGlobalsForm.h"
#include "transfer/dialogs/NameListForms.h"
#include "transfer/dialogs/RouImportForm.h"
#include "transfer/dialogs/SaveDialogs.h"
#include "transfer/dialogs/WaitForm.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

using namespace oskra::transfer;

namespace {

// Drives the import and export menu actions as a user would, then checks the files, the dialogs'
// contents and the globals on the server. Answers for the dialogs are queued in a ModalScript
// under each dialog's name before the action is triggered, because the dialogs run inside
// trigger(); pending() being 0 afterwards shows that the queue was used up. Message boxes are
// collected by MessageBoxScript, which can also be given an answer beforehand. The tests use
// routine and global names of their own and clear or rewrite them first, since leftovers on the
// server could change the outcome. The last two tests work on dialog objects directly and need no
// server.
void spit(const std::string& path, const std::string& bytes)
{
    // The temporary stream dies at the end of the statement, which flushes and closes the file
    // before a dialog reads it. Binary mode keeps each \r\n exactly as given.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string slurp(const std::string& path)
{
    // Binary again, so that control bytes and line ends reach the comparison unchanged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> fileLines(const std::string& path)
{
    std::istringstream in(slurp(path));
    // Uses the transfer code's own reader, not getline, so the lines are cut the way the product
    // cuts them.
    ItemReader reader(in);
    std::vector<std::string> lines;
    while (!reader.atEnd())
        lines.push_back(reader.ReadFileLine());
    return lines;
}

// Picks a file in an open dialog.
ModalScript::Action openFile(const std::string& path)
{
    // The path is captured by value because the action runs later, after this function has
    // returned.
    return [path](QDialog* dialog) {
        auto* files = static_cast<QFileDialog*>(dialog);
        EXPECT_EQ(files->windowTitle(), "Open File");
        files->selectFile(QString::fromStdString(path));
        dialog->accept(); // QFileDialog's own accept, through QDialog
    };
}

// Names a new file in a save dialog after setting its panel.
template <class Dialog>
ModalScript::Action saveFile(const std::string& path, std::function<void(Dialog*)> panel = {})
{
    return [path, panel](QDialog* dialog) {
        // The cast is unchecked: the Dialog given as template argument has to be the class that
        // appears under the name passed to expect.
        auto* save = static_cast<Dialog*>(dialog);
        // The default panel is an empty std::function, and calling one of those throws.
        if (panel)
            panel(save);
        save->selectFile(QString::fromStdString(path));
        dialog->accept();
    };
}

QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

} // namespace

// Adds to the main form fixture a scratch directory for the files and short forms for looking at
// the server's data.
class TransferMenuTest : public MainFormTest
{
protected:
    std::string path(const char* name) { return (dir.path() + "/" + name).toStdString(); }

    std::string read(const std::string& expression) { return connect.Read(expression); }

    // Number of data nodes under a global, counted by the server.
    long nodeCount(const std::string& global)
    {
        // Counts on the server in one command line. $d(...)#2 is 1 for a node that has data (1 or
        // 11) and 0 otherwise (0 or 10), so it counts the root; $q then steps from one data node
        // to the next until it returns the empty string. A root value with two nodes below gives 1
        // + 2 = 3.
        connect.Execute("s %xn=0,%xr=\"" + global +
                        "\" s:$d(@%xr)#2 %xn=1 f  s %xr=$q(@%xr) "
                        "q:%xr=\"\"  s %xn=%xn+1");
        return std::stol(read("%xn"));
    }

    void killAll(std::initializer_list<const char*> references)
    {
        for (const char* reference : references)
            connect.Kill(reference);
    }

    // Removes the directory and the files in it when the test's fixture is destroyed.
    QTemporaryDir dir;
};

// ---- routine import --------------------------------------------------------------------

TEST_F(TransferMenuTest, RoutineImportListsImportsCompilesAndReports)
{
    // An object or source left by an earlier run would satisfy the checks at the end or bring up
    // questions about overwriting, so everything the import is to create goes first.
    killAll({"^ROUTINE(\"XIOK\")", "^ROUTINE(\"XIBAD\")", "^rINC(\"XIINC\")", "^rOBJ(\"XIOK\")",
             "^rOBJ(\"XIBAD\")"});
    const std::string file = path("import.rou");
    // After the two heading lines, each routine is its name, its lines and an empty line; one more
    // empty line ends the file. A name without an extension counts as INT. BAD_NAME is there to be
    // refused, with its lines passed over.
    spit(file, "Saved 1:05 2-Dec-2026~Format=MSM.S~\r\nmy header\r\n"
               "XIOK\r\nXIOK ; fine\r\n w 1\r\n q\r\n\r\n"
               "XIBAD\r\nXIBAD ; bad\r\n s x=(\r\n\r\n"
               "XIINC.inc\r\n ; include\r\n\r\n"
               "BAD_NAME\r\n q\r\n\r\n\r\n");
    MessageBoxScript boxes;
    ModalScript script;
    script.expect("OpenDialog", openFile(file));
    script.expect("RouImportForm", [&](QDialog* dialog) {
        auto* form = static_cast<TRouImportForm*>(dialog);
        // The marker chose the layout; MSM puts the information first.
        EXPECT_EQ(form->Format(), RoutineFormat::Msm);
        // The "~Format=...~" marker has been cut from the text that is shown.
        EXPECT_EQ(form->edtInfo->text(), "Saved 1:05 2-Dec-2026");
        EXPECT_EQ(form->edtHeader->text(), "my header");
        EXPECT_FALSE(form->btnBack->isEnabled());
        form->btnNext->click();
        EXPECT_EQ(form->NB->currentWidget(), form->pgList);
        // The extension appears in upper case although the file has ".inc", and the refused name
        // is not in the list.
        EXPECT_EQ(listTexts(form->lbNames), (QStringList{"XIOK.INT", "XIBAD.INT", "XIINC.INC"}));
        // Guards calls()[0]. A failing ASSERT inside the lambda leaves only the lambda, not the
        // whole test.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.calls()[0].text, "Routine \"BAD_NAME.INT\" is invalid name.");
        // Back and forth keeps the list as the file gives it.
        form->btnBack->click();
        EXPECT_EQ(form->NB->currentWidget(), form->pgOptions);
        form->btnNext->click();
        // Drops whatever the second pass through Next reported, so the check for no boxes further
        // down speaks of the import alone.
        boxes.clear();
        // Both buttons are tried in an order that ends with everything checked, since the import
        // below is expected to take the three routines.
        form->btnUncheckAll->click();
        EXPECT_TRUE(form->lbNames->CheckedNames().empty());
        form->btnCheckAll->click();
        form->btnNext->click();
        EXPECT_EQ(form->NB->currentWidget(), form->pgResult);
        EXPECT_EQ(form->btnClose->text(), "&Close");
        // The result page is the end of the wizard: there is no way on or back, only the close
        // button.
        EXPECT_FALSE(form->btnNext->isEnabled());
        EXPECT_FALSE(form->btnBack->isEnabled());
        const QStringList memo = form->Memo->toPlainText().split('\n');
        // The three import lines stand before the first compile line, so the sources are stored
        // before any of them is compiled.
        EXPECT_EQ(memo.mid(0, 5),
                  (QStringList{"Routine XIOK.INT has been imported.",
                               "Routine XIBAD.INT has been imported.",
                               "Routine XIINC.INC has been imported.", "Compile routine XIOK.INT",
                               "Routine XIOK.INT compiled successfully."}));
        // value() gives an empty string when the memo is shorter, so a missing line is a failed
        // check and not an access out of range.
        EXPECT_EQ(memo.value(5), "Compile routine XIBAD.INT");
        // The compiler's complaint stands in the memo in place of the success line.
        EXPECT_FALSE(form->Memo->toPlainText().contains("XIBAD.INT compiled successfully"));
        // Six lines are fixed by now, and the closing line is one more; at least one line of the
        // compiler's complaint has to lie between them, which makes eight or more.
        EXPECT_GT(memo.size(), 7);
        EXPECT_EQ(memo.back(), "All done.");
        EXPECT_TRUE(boxes.calls().isEmpty());
        form->btnClose->click();
    });
    form->miImportRoutines->trigger();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(read("$g(^ROUTINE(\"XIOK\",2))"), " w 1");
    // The routine's root node holds the number of lines and the number of characters without line
    // ends: "XIOK ; fine" is 11, " w 1" is 4 and " q" is 2, together 17.
    EXPECT_EQ(read("$g(^ROUTINE(\"XIOK\"))"), "3,17");
    EXPECT_EQ(read("$g(^rINC(\"XIINC\",1))"), " ; include");
    // 1 means a value without nodes below it, so the compiled routine is a single string. The
    // include routine gets no object.
    EXPECT_EQ(read("$d(^rOBJ(\"XIOK\"))"), "1");
    EXPECT_EQ(read("$d(^rOBJ(\"XIINC\"))"), "0");
    EXPECT_EQ(read("$d(^ROUTINE(\"BAD_NAME\"))"), "0");
}

// The overwrite question, answered each way.
TEST_F(TransferMenuTest, RoutineImportAsksBeforeOverwriting)
{
    const std::string file = path("ask.rou");
    spit(file, "x~Format=ANSI.S~\r\nh\r\nXASK\r\nXASK ; new\r\n q\r\n\r\n\r\n");
    struct Case
    {
        QMessageBox::StandardButton answer;
        const char* firstLine;
        const char* lastMemoLine;
    };
    // No and Cancel leave the same traces with a single routine: the old source stays and the
    // import still finishes with its usual last line.
    const Case cases[] = {
        {QMessageBox::Yes, "XASK ; new", "All done."},
        {QMessageBox::No, "XASK ; old", "All done."},
        {QMessageBox::Cancel, "XASK ; old", "All done."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Written anew for each answer, because the Yes round replaces the source that the next
        // round expects to find.
        putRoutine("XASK", "INT", {"XASK ; old", " q"});
        MessageBoxScript boxes;
        // Has to be set before the trigger, as the question comes up in the middle of the click
        // that starts the import.
        boxes.answer(c.answer);
        ModalScript script;
        script.expect("OpenDialog", openFile(file));
        script.expect("RouImportForm", [&](QDialog* dialog) {
            auto* form = static_cast<TRouImportForm*>(dialog);
            form->btnNext->click();
            form->rgOwerwrite->button(2)->click(); // "Ask about each to confirm"
            // Without compiling, the memo's last line comes straight after the import's own
            // messages.
            form->cbCompile->setChecked(false);
            form->btnNext->click();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.calls()[0].text, "Routine \"XASK.INT\" already exists. Owerwrite?");
            EXPECT_EQ(boxes.calls()[0].icon, QMessageBox::Question);
            EXPECT_EQ(form->Memo->toPlainText().split('\n').back(), c.lastMemoLine);
            EXPECT_EQ(form->btnClose->text(), "&Close");
            form->btnClose->click();
        });
        form->miImportRoutines->trigger();
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(read("$g(^ROUTINE(\"XASK\",1))"), c.firstLine);
    }
}

// Close reads "&Cancel" while the import runs and stops it at the next check.
TEST_F(TransferMenuTest, RoutineImportCancelStopsBetweenRoutines)
{
    std::string text = "x~Format=ANSI.S~\r\nh\r\n";
    // Enough routines for the import to be still busy when the button is pressed; the last one
    // must never be reached.
    constexpr int Routines = 300;
    for (int i = 1; i <= Routines; ++i)
        text += "XC" + std::to_string(i) + "\r\n ; line\r\n q\r\n\r\n";
    const std::string file = path("many.rou");
    spit(file, text + "\r\n");
    // A routine XC300 from an earlier run would make the final check for 0 fail.
    for (int i = 1; i <= Routines; ++i)
        connect.Kill("^ROUTINE(\"XC" + std::to_string(i) + "\")");
    ModalScript script;
    script.expect("OpenDialog", openFile(file));
    QString memo;
    script.expect("RouImportForm", [&](QDialog* dialog) {
        auto* form = static_cast<TRouImportForm*>(dialog);
        form->btnNext->click();
        form->cbCompile->setChecked(false);
        // Pressed as soon as the first routine is in.
        QTimer press;
        // The click on Next below does not return until the import has ended, so the press must
        // come from a timer that fires while the import lets events through. It has to be running
        // before that click.
        QObject::connect(&press, &QTimer::timeout, [form, &press] {
            if (!form->Memo->toPlainText().isEmpty()) {
                EXPECT_EQ(form->btnClose->text(), "&Cancel");
                form->btnClose->click();
                // One press only: once the import has stopped, the same button would close the
                // dialog before its state is checked.
                press.stop();
            }
        });
        press.start(0);
        form->btnNext->click();
        // Copied while the dialog still exists, for the check after the menu action has returned.
        memo = form->Memo->toPlainText();
        EXPECT_EQ(form->btnClose->text(), "&Close");
        // Both flags are back in their resting state after the interruption, and the next click on
        // the button closes the dialog.
        EXPECT_TRUE(form->ImportIdle);
        EXPECT_FALSE(form->ImportCancelled);
        form->btnClose->click();
    });
    form->miImportRoutines->trigger();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(memo.endsWith("Routine import interrupted.")) << memo.toStdString();
    // 11 stands for a value and nodes below it, the root with its counts and the source lines, so
    // the first routine was kept.
    EXPECT_EQ(read("$d(^ROUTINE(\"XC1\"))"), "11");
    EXPECT_EQ(read("$d(^ROUTINE(\"XC" + std::to_string(Routines) + "\"))"), "0");
}

// ---- global import ---------------------------------------------------------------------

TEST_F(TransferMenuTest, GlobalImportConfirmsTheLayoutAndFilters)
{
    // Also clears the names that the import has to skip; a value left there would look like a
    // wrongly written one.
    killAll({"^XGI", "^%XGI", "^rMAC(\"XGI\")"});
    const std::string file = path("in.gsa");
    // Two heading items are followed by pairs of reference and value. The "*" with its empty value
    // closes the first global, and reading goes on after it, as the arrival of ^rMAC further down
    // shows.
    spit(file, "the header ; ~Format=5.S~\r\nOskraRE 2026-12-16 04:00\r\n"
               "^XGI(1)\r\none\r\n^XGI(\"a\",2)\r\ntwo\r\n*\r\n\r\n^%XGI\r\npct\r\n"
               "^ROUTINE(\"XGI\",1)\r\nno\r\n^rMAC(\"XGI\",1)\r\n ; mac\r\n\r\n\r\n");
    MessageBoxScript boxes;
    ModalScript script;
    script.expect("OpenDialog", openFile(file));
    script.expect("ImportGlobalsForm", [](QDialog* dialog) {
        auto* form = static_cast<TImportGlobalsForm*>(dialog);
        // Nothing detects the layout: the variable-length one is preselected.
        EXPECT_EQ(form->Format(), GlobalFormat::CacheVariableLength);
        form->rgFormatButtons->button(0)->click(); // "Cache Stream"
        // Choosing a layout fills both fields from the file's first two items, with the marker cut
        // out of the header.
        EXPECT_EQ(form->edtHeader->text(), "the header ; ");
        EXPECT_EQ(form->edtInfo->text(), "OskraRE 2026-12-16 04:00");
        form->rgFormatButtons->button(2)->click(); // "MSM Stream": the items swap
        EXPECT_EQ(form->edtInfo->text(), "the header ; ");
        // The layout has to be put back before Import, because the reference and value pairs are
        // to be read as the Cache stream.
        form->rgFormatButtons->button(0)->click();
        form->btnImport->click();
    });
    form->miImportGlobals->trigger();
    EXPECT_EQ(script.pending(), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, "Global's import done.");
    EXPECT_EQ(boxes.calls()[0].caption, form->windowTitle());
    EXPECT_EQ(read("$g(^XGI(1))"), "one");
    EXPECT_EQ(read("$g(^XGI(\"a\",2))"), "two");
    EXPECT_EQ(read("$d(^%XGI)"), "0");                 // % globals only into %SYS
    EXPECT_EQ(read("$d(^ROUTINE(\"XGI\"))"), "0");     // sources never come this way
    EXPECT_EQ(read("$g(^rMAC(\"XGI\",1))"), " ; mac"); // macro sources do
    killAll({"^XGI", "^rMAC(\"XGI\")"});
}

TEST_F(TransferMenuTest, GlobalImportCancelledInTheWaitWindowKeepsWhatIsWritten)
{
    connect.Kill("^XGC");
    // Enough nodes for some to be still unwritten when Cancel is pressed.
    constexpr int Nodes = 5000;
    std::string text = "h ; ~Format=5.S~\r\ninfo\r\n";
    for (int i = 1; i <= Nodes; ++i)
        text += "^XGC(" + std::to_string(i) + ")\r\nvalue " + std::to_string(i) + "\r\n";
    const std::string file = path("big.gsa");
    spit(file, text + "\r\n\r\n");
    MessageBoxScript boxes;
    ModalScript script;
    script.expect("OpenDialog", openFile(file));
    script.expect("ImportGlobalsForm", [](QDialog* dialog) {
        auto* form = static_cast<TImportGlobalsForm*>(dialog);
        form->SelectFormat(GlobalFormat::CacheStream);
        form->btnImport->click();
    });
    // Cancel as soon as the wait window is up and the first progress is shown.
    QString label;
    bool pressed = false;
    QTimer press;
    // The wait window is not modal, so no scripted dialog step is used for it. The timer looks
    // through the top-level windows instead, while the import processes events inside trigger().
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* wait = qobject_cast<TWaitForm*>(widget);
            // A value of 0 or less means that no progress has been shown yet; a cancel at that
            // moment might leave nothing written, and the test wants a partial result.
            if (!wait || !wait->isVisible() || wait->pbProgress->value() <= 0)
                continue;
            // The text is taken while the window is known to exist and is compared only after the
            // import has returned.
            label = wait->Label1->text();
            EXPECT_EQ(wait->windowTitle(), "Data Transfer");
            EXPECT_FALSE(wait->isModal());
            QTest::mouseClick(wait->Button1, Qt::LeftButton);
            pressed = true;
            press.stop();
        }
    });
    press.start(0);
    form->miImportGlobals->trigger();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(label, "Importing global(s) from " + QString::fromStdString(file));
    const long written = nodeCount("^XGC");
    // Strictly between none and all: the cancel took effect, and the nodes written before it were
    // not taken back.
    EXPECT_GT(written, 0);
    EXPECT_LT(written, Nodes);
    ASSERT_EQ(boxes.count(), 1);
    // The closing message is the same after a cancel as after a full import.
    EXPECT_EQ(boxes.calls()[0].text, "Global's import done.");
    // The window need not be destroyed by now, but it must no longer be visible.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TWaitForm*>(widget) && widget->isVisible());
    connect.Kill("^XGC");
}

// ---- routine export --------------------------------------------------------------------

TEST_F(TransferMenuTest, RoutineExportWritesTheChosenLayoutAndReadsBack)
{
    // The empty second line is the case of interest: it must survive the way out and back.
    putRoutine("XEA", "INT", {"XEA ; first", "", " q"});
    putRoutine("XEB", "MAC", {"XEB ; mac", " q"});
    const std::string cache = path("out-cache.rou");
    ModalScript script;
    script.expect("OpenRoutineForm", chooseRoutine("XEB", "MAC"));
    script.expect("RouSaveDialog", saveFile<TRouSaveDialog>(cache, [](TRouSaveDialog* d) {
                      // ANSI is what the dialog offers by itself, so the Cache layout has to be
                      // chosen here.
                      EXPECT_EQ(d->cbFormat->currentText(), "ANSI");
                      d->cbFormat->setCurrentText("Cache");
                      d->edtHeader->setText("");
                  }));
    form->miExportRoutines->trigger();
    EXPECT_EQ(script.pending(), 0);
    const std::vector<std::string> lines = fileLines(cache);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              "Cache for Windows NT^^Export 1 routines from database SAMPLES^~Format=Cache.S~");
    // rfind with position 0 tests only the beginning; what follows the two carets is left open.
    // The name stands at index 2, after the description and the header, which is empty here.
    EXPECT_EQ(lines[2].rfind("XEB^MAC^^", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "XEB ; mac");

    // ANSI, two INT routines chosen in the list: an empty line goes out as one blank.
    const std::string ansi = path("out-ansi.rou");

    script.expect("OpenRoutineForm", chooseRoutine("XEA,XEB", "INT"));
    script.expect("RouSaveDialog", saveFile<TRouSaveDialog>(ansi, [](TRouSaveDialog* d) {
                      d->edtHeader->setText("two of them");
                  }));
    // Late enough to stay out of the MAC export above and early enough for this one: the steps
    // before it are only queued, and no dialog opens until the trigger.
    putRoutine("XEB", "INT", {"XEB ; int", " q"});
    form->miExportRoutines->trigger();
    EXPECT_EQ(script.pending(), 0);
    const std::vector<std::string> ansiLines = fileLines(ansi);
    ASSERT_GE(ansiLines.size(), 10u);
    EXPECT_NE(ansiLines[0].find("~Format=ANSI.S~"), std::string::npos);
    EXPECT_EQ(ansiLines[1], "two of them");
    // Two heading lines, then name and three lines, a separator, name and two lines: 2 + 8 = 10. A
    // truly empty line separates the routines, so the empty source line has to go out as " " to be
    // told apart from it.
    EXPECT_EQ(
        std::vector<std::string>(ansiLines.begin() + 2, ansiLines.begin() + 10),
        (std::vector<std::string>{"XEA", "XEA ; first", " ", " q", "", "XEB", "XEB ; int", " q"}));

    // Read back through the import wizard.
    killAll({"^ROUTINE(\"XEA\")"});

    script.expect("OpenDialog", openFile(ansi));
    script.expect("RouImportForm", [](QDialog* dialog) {
        auto* importForm = static_cast<TRouImportForm*>(dialog);
        EXPECT_EQ(importForm->edtHeader->text(), "two of them");
        importForm->btnNext->click();
        importForm->cbCompile->setChecked(false);
        importForm->btnNext->click();
        importForm->btnClose->click();
    });
    form->miImportRoutines->trigger();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(read("$g(^ROUTINE(\"XEA\",1))"), "XEA ; first");
    EXPECT_EQ(read("$g(^ROUTINE(\"XEA\",3))"), " q");
    // The first piece of the root node is the line count; 3 shows that the blank line was read as
    // part of the routine and did not end it.
    EXPECT_EQ(read("$p($g(^ROUTINE(\"XEA\")),\",\")"), "3");
}

TEST_F(TransferMenuTest, RoutineAutoloadHeaderForcesAnsi)
{
    putRoutine("XAL", "INT", {"XAL ; auto", " q"});
    const std::string file = path("auto.rou");
    ModalScript script;
    script.expect("OpenRoutineForm", chooseRoutine("XAL", "INT"));
    script.expect("RouSaveDialog", saveFile<TRouSaveDialog>(file, [](TRouSaveDialog* d) {
                      // Starts from MSM because ANSI is the default: only a different layout shows
                      // that the autoload choice really switches it.
                      d->cbFormat->setCurrentText("MSM");
                      d->rbAutoLoad->click();
                      EXPECT_EQ(d->cbFormat->currentText(), "ANSI");
                      EXPECT_FALSE(d->cbFormat->isEnabled());
                      EXPECT_TRUE(d->edtHeader->isReadOnly());
                      d->rbUseHeader->click();
                      EXPECT_TRUE(d->cbFormat->isEnabled());
                      EXPECT_FALSE(d->edtHeader->isReadOnly());
                      // The last click counts for the file: the header goes back to autoload
                      // before the dialog is accepted.
                      d->rbAutoLoad->click();
                  }));
    form->miExportRoutines->trigger();
    EXPECT_EQ(script.pending(), 0);
    const std::vector<std::string> lines = fileLines(file);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], RoutineLoaderLine);
    // The second line is only searched for the text, as something else may stand before it; the
    // routine's name follows directly after.
    EXPECT_NE(lines[1].find(" Oskra Routine Editor export"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "XAL");
}

// ---- global export ---------------------------------------------------------------------

TEST_F(TransferMenuTest, GlobalExportRefusesAutoloadForVariableLengthAndReadsBack)
{
    connect.Kill("^XGE");
    connect.Write("^XGE", "root");
    connect.Write("^XGE(1,\"a\")", "one");
    // The length is given explicitly: x, a quote, y, \x01 and \xff are five bytes. They test a
    // quote, a control character and a byte above 127 on the round trip.
    connect.Write("^XGE(2)", std::string("x\"y\x01\xff", 5));
    const std::string file = path("out.gsa");
    MessageBoxScript boxes;
    ModalScript script;
    script.expect("OpenGlobalsForm", [](QDialog* dialog) {
        auto* select = static_cast<TOpenGlobalsForm*>(dialog);
        EXPECT_EQ(select->windowTitle(), "Select Globals");
        // Waits up to five seconds for Timer1 to stop before the name box and the list are used.
        EXPECT_TRUE(QTest::qWaitFor([select] { return !select->Timer1->isActive(); }, 5000));
        // A mask lists the matching globals only (the caret may be left out).
        select->cbName->setEditText("XG?");
        // With a mask in the box, OK fills the list and leaves the dialog open. Once a listed name
        // has been selected and has replaced the mask, the second OK accepts it.
        select->btnOK->click();
        EXPECT_EQ(listTexts(select->lwNames), (QStringList{"^XGE"}));
        select->lwNames->item(0)->setSelected(true);
        EXPECT_EQ(select->cbName->currentText(), "^XGE");
        select->btnOK->click();
    });
    script.expect("GlbSaveDialog", saveFile<TGlbSaveDialog>(file, [](TGlbSaveDialog* d) {
                      EXPECT_EQ(d->cbFormat->currentText(), "Cache variable length");
                      d->rbAutoLoad->click();
                      // No coupling here: the list stays as it is.
                      EXPECT_TRUE(d->cbFormat->isEnabled());
                  }));
    // The save dialog comes a second time after the refusal. The autoload choice is not clicked
    // again, yet the file begins with the loader line, so the choice outlives the first round.
    script.expect("GlbSaveDialog", saveFile<TGlbSaveDialog>(file, [](TGlbSaveDialog* d) {
                      d->cbFormat->setCurrentText("MSM stream");
                  }));
    form->miExportGlobals->trigger();
    EXPECT_EQ(script.pending(), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text,
              "Autoimport header requires one of stream format, select one again.");
    EXPECT_EQ(boxes.calls()[0].icon, QMessageBox::Warning);
    const std::vector<std::string> lines = fileLines(file);
    // Two heading lines, three nodes of two lines each and four closing lines: 2 + 6 + 4 = 12.
    // That is why the closing lines start at index 8.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], std::string(GlobalLoaderLine) + " ; ~Format=6.S~");
    EXPECT_EQ(lines[2], "^XGE");
    EXPECT_EQ(lines[3], "root");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()),
              (std::vector<std::string>{"*", "*", "**", "**"}));

    // Read back in the layout written.
    connect.Kill("^XGE");
    boxes.clear();

    script.expect("OpenDialog", openFile(file));
    script.expect("ImportGlobalsForm", [](QDialog* dialog) {
        auto* confirm = static_cast<TImportGlobalsForm*>(dialog);
        // The import dialog does not recognise the layout by itself, so the one used for writing
        // has to be chosen.
        confirm->SelectFormat(GlobalFormat::MsmStream);
        confirm->btnImport->click();
    });
    form->miImportGlobals->trigger();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(read("$g(^XGE)"), "root");
    EXPECT_EQ(read("$g(^XGE(1,\"a\"))"), "one");
    EXPECT_EQ(read("$g(^XGE(2))"), std::string("x\"y\x01\xff", 5));
    connect.Kill("^XGE");
}

// ---- bytecode --------------------------------------------------------------------------

TEST_F(TransferMenuTest, BytecodeExportAndImportThroughTheirDialogs)
{
    putRoutine("XBC", "INT", {"XBC ; object", " q 42"});
    // Compiles the routine on the server, because the export needs an object and storing the
    // source is not enough to rely on.
    connect.ExecuteTerminal("s tmp=$v(\"rou\",\"c\",\"XBC\")");
    const std::string object = read("$g(^rOBJ(\"XBC\"))");
    // The damage test further down changes the object's byte at index 30, so the object has to be
    // long enough for that.
    ASSERT_GT(object.size(), 31u);
    const std::string file = path("out.oko");
    ModalScript script;
    script.expect("OpenBytecodeForm", [](QDialog* dialog) {
        auto* select = static_cast<TOpenBytecodeForm*>(dialog);
        EXPECT_EQ(select->windowTitle(), "Select Bytecodes");
        EXPECT_TRUE(QTest::qWaitFor([select] { return !select->Timer1->isActive(); }, 5000));
        EXPECT_TRUE(listTexts(select->lwNames).contains("XBC"));
        // A name without an object is left out of the file silently.
        select->cbName->setEditText("XBC, XNOOBJ");
        select->btnOK->click();
    });
    script.expect("BCSaveDialog", saveFile<TBCSaveDialog>(file, [](TBCSaveDialog* d) {
                      EXPECT_TRUE(d->edtEdit->text().isEmpty());
                      d->edtEdit->setText("objects");
                  }));
    form->miExportBytecode->trigger();
    EXPECT_EQ(script.pending(), 0);
    const std::string bytes = slurp(file);
    EXPECT_NE(bytes.find("objects"), std::string::npos);
    EXPECT_EQ(bytes.find("XNOOBJ"), std::string::npos);

    // Import: "Don't overwrite" leaves the object; after a kill it comes back byte for byte.
    connect.Write("^rOBJ(\"XBC\")", "changed");
    // The order matters: mode 1 must find "changed" and leave it, and mode 0 then replaces it with
    // the exported object.
    for (int mode : {1, 0}) {
        MessageBoxScript boxes;

        script.expect("OpenDialog", openFile(file));
        script.expect("BCListForm", [&](QDialog* dialog) {
            auto* list = static_cast<TBCListForm*>(dialog);
            EXPECT_EQ(list->lblFile->text(),
                      "File \"" + QString::fromStdString(file) + "\" exported with header:");
            EXPECT_EQ(list->edtHeader->text(), "objects");
            EXPECT_EQ(listTexts(list->lbNames), (QStringList{"XBC"}));
            list->rgOwerwrite->button(mode)->click();
            list->btnOK->click();
        });
        form->miImportBytecode->trigger();
        EXPECT_EQ(script.pending(), 0);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.calls()[0].text, "Compiled routine's import done.");
        EXPECT_EQ(read("$g(^rOBJ(\"XBC\"))"), mode == 1 ? "changed" : object);
    }

    // One byte changed in the data part: the file is refused before anything is written.
    std::string damaged = bytes;
    // Finding the object in the file as it stands shows that it is written byte for byte, and
    // gives the place to damage.
    const std::size_t at = damaged.find(object);
    ASSERT_NE(at, std::string::npos);
    // Exclusive or with a value other than zero always alters the byte, and the file keeps its
    // length, so only the checksum can tell.
    damaged[at + 30] = static_cast<char>(damaged[at + 30] ^ 0x5a);
    const std::string bad = path("bad.oko");
    spit(bad, damaged);
    // Removed so that $d being 0 at the end means that nothing was written.
    connect.Kill("^rOBJ(\"XBC\")");
    MessageBoxScript boxes;

    script.expect("OpenDialog", openFile(bad));
    // Only the open dialog is queued: the refusal has to come before the list of routines would be
    // shown.
    form->miImportBytecode->trigger();
    EXPECT_EQ(script.pending(), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, "File " + QString::fromStdString(bad) +
                                         " contains routine XBC with illegal CRC.\nImport filed.");
    EXPECT_EQ(boxes.calls()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(read("$d(^rOBJ(\"XBC\"))"), "0");
}

// ---- the wait window and the CSV dialog, without a server --------------------------------

TEST(TransferDialogs, WaitWindowShowsBytesOrItemsAndCancelOnlySetsTheFlag)
{
    TWaitForm wait;
    struct Case
    {
        TransferProgress progress;
        int minimum, maximum, value;
        QString figures;
    };
    // The bar prefers the first pair, 500 of 1000. Without it, the item counts are scaled to a
    // range of 1000: 3 of 4 gives 750. With no total at all the range is 0 to 0, which Qt shows as
    // a busy bar.
    const Case cases[] = {
        {{500, 1000, 7, 0}, 0, 1000, 500, "7 items"},
        {{0, 0, 3, 4}, 0, 1000, 750, "3 of 4"},
        {{0, 0, 12, 0}, 0, 0, 0, "12 items"},
    };
    for (const Case& c : cases) {
        wait.ShowProgress(c.progress);
        EXPECT_EQ(wait.pbProgress->minimum(), c.minimum);
        EXPECT_EQ(wait.pbProgress->maximum(), c.maximum);
        // A busy bar has no meaningful position, so its value is not compared.
        if (c.maximum) {
            EXPECT_EQ(wait.pbProgress->value(), c.value);
        }
        EXPECT_TRUE(wait.lblFigures->text().contains(c.figures))
            << wait.lblFigures->text().toStdString();
    }
    wait.show();
    EXPECT_FALSE(wait.Cancelled);
    // Escape would normally close a dialog; here it may only raise the flag.
    QTest::keyClick(&wait, Qt::Key_Escape);
    EXPECT_TRUE(wait.Cancelled);
    EXPECT_TRUE(wait.isVisible()); // the loop that owns it hides it
    // The monitor is the view of the window that a running transfer asks, and it must report the
    // flag set by the key.
    TWaitMonitor monitor(&wait);
    EXPECT_TRUE(monitor.cancelled());
}

TEST(TransferDialogs, CsvDialogPublishesItsSeparatorAndHeader)
{
    struct Case
    {
        QString delimiter;
        bool tab, header;
        char separator;
    };
    // The third row shows that the tab box wins over a typed delimiter, the fourth that an empty
    // delimiter falls back to the semicolon.
    const Case cases[] = {{";", false, false, ';'},
                          {",", false, true, ','},
                          {",", true, false, '\t'},
                          {"", false, false, ';'}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        TCSVSaveDialog dialog;
        // Each round builds a new dialog, so this also shows that the previous round's choice is
        // not carried over.
        EXPECT_EQ(dialog.edtDelimiter->text(), ";");
        dialog.edtDelimiter->setText(c.delimiter);
        if (c.tab)
            dialog.cbTab->click();
        EXPECT_EQ(dialog.edtDelimiter->isEnabled(), !c.tab);
        dialog.cbHeader->setChecked(c.header);
        dialog.selectFile(dir.path() + "/x.csv");
        // accept is protected in QFileDialog but public in QDialog, hence the cast; being virtual,
        // the call still runs the dialog's own version, after which the chosen values are read
        // from its members.
        static_cast<QDialog&>(dialog).accept();
        EXPECT_EQ(dialog.Separator, c.separator);
        EXPECT_EQ(dialog.TabSeparator, c.tab);
        EXPECT_EQ(dialog.Header, c.header);
    }
}
