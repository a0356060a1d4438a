// The routines, globals and bytecode nodes against a real oskrad: each list shows exactly
// what the server holds under its masks and types (also what a second session adds, after
// Refresh; routines only where they have source), Delete asks and kills only the selected
// items on Yes, First Lines reads each routine's first line, Compile reports every routine
// of a selection, and Edit starts the editor programs with the page's connection and the
// item's name.
#include "MonitorHost.h"

#include "tests/harness/MessageBoxScript.h"
#include "tests/harness/ModalScript.h"

#include "controlcenter/ObjectListModel.h"
#include "controlcenter/ObjectListNodes.h"
#include "controlcenter/ObjectListView.h"
#include "controlcenter/objectlists/CompileRun.h"
#include "controlcenter/objectlists/ObjectListQueries.h"
#include "controlcenter/objectlists/ObjectListServer.h"
#include "routineeditor/RoutineAccess.h"
#include "routineeditor/RoutineQueries.h"
#include "transfer/dialogs/BCListForm.h"
#include "transfer/dialogs/ImportGlobalsForm.h"
#include "transfer/dialogs/RouImportForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace oskra::controlcenter;
using oskra::routineeditor::OskConnectRoutineAccess;
using oskra::routineeditor::RoutineQueries;
using oskra::transfer::TBCListForm;
using oskra::transfer::TImportGlobalsForm;
using oskra::transfer::TRouImportForm;

namespace {

// The controls of a list page, as the main window makes them.
struct TestPage
{
    // The order of the types matters, as the tests choose them by index: 0 is INT, 3 is MAC and
    // INC together, 4 is everything. Starting at 4 with mapped names shown means that a test which
    // sets only the mask sees all that fits it.
    TestPage()
    {
        mask.setEditable(true);
        types.addItems({"INT", "MAC", "INC", "MAC & INC", "ALL Types"});
        types.setCurrentIndex(4);
        mapped.setChecked(true);
    }
    // Hands out pointers to this object's own controls, so it must outlive the nodes built on
    // them. In the fixture it is a member and the nodes are locals of the tests, which are
    // destroyed first.
    ObjectListPage controls() { return {&page, &list, &mask, &types, &mapped}; }

    QWidget page;
    ObjectListView list{nullptr, "lvTest", {{"Name", 0}, {"Date", 0}}, true};
    QComboBox mask;
    QComboBox types;
    QCheckBox mapped;
};

// A cell's text as the list shows it.
QString cellText(const ObjectListView& list, int row, int column)
{
    return list.model().index(row, column).data().toString();
}

// Keeps the order of the list, so comparing the result with a literal list checks the sorting as
// well as the content.
QStringList captions(const ObjectListView& list)
{
    QStringList texts;
    for (int i = 0; i < list.model().rowCount(); ++i)
        texts << cellText(list, i, 0);
    return texts;
}

// Turns captions into row numbers in list order, so the order of the wanted captions has no
// effect. A caption that is not listed is passed over silently, which is why tests check the
// captions before selecting.
void select(ObjectListView& list, const QStringList& wanted)
{
    std::vector<int> rows;
    for (int i = 0; i < list.model().rowCount(); ++i)
        if (wanted.contains(cellText(list, i, 0)))
            rows.push_back(i);
    list.selectRows(rows);
}

class ObjectListNodesOnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OskradServer::available())
            GTEST_SKIP() << "no oskrad in this build";
        ASSERT_NE(sharedServer().port(), 0) << sharedServer().errorText().toStdString();
        // A main window of an earlier test that ended the program left a quit request,
        // which would end every dialog's exec at once; one turn of the loop clears it.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        // The page's connection starts in SAMPLES although the nodes are built for USER. A node
        // that did not change to its own database would therefore list the wrong one.
        ASSERT_TRUE(connectTo(host.connection, "SAMPLES"));
        ASSERT_TRUE(connectTo(other, "USER"));
        // Removes what earlier tests left under names that start with OLT. The walk begins at
        // "OLT", and $o gives the next name each time, so killing the current one does not disturb
        // it. It stops at the first name without the prefix, which includes the empty string
        // returned after the last name.
        for (const char* global : {"ROUTINE", "rMAC", "rINC", "rOBJ"})
            other.Execute(std::string("n n s n=\"OLT\" f  s n=$o(^") + global +
                          "(n)) q:$e(n,1,3)'=\"OLT\"  k ^" + global + "(n)");
        other.Execute("k ^OLTG1,^OLTG2,^%OLTP");
    }

    // Stores a routine in USER through the second session, so a page can learn of it only by
    // asking the server.
    void put(const std::string& name, const std::string& type,
             const std::vector<std::string>& lines)
    {
        RoutineQueries(otherAccess).store("USER", name, type, lines);
    }

    MonitorHost host;
    oskra::connection::TOskConnect other;
    // Refers to the session declared just above it and must stay below it, since members are built
    // in order of declaration and destroyed in reverse.
    OskConnectRoutineAccess otherAccess{other};
    TestPage page;
};

} // namespace

TEST_F(ObjectListNodesOnServer, RoutinesListEachTypeUnderTheMask)
{
    put("OLTA", "INT", {"OLTA ; a", " q"});
    put("OLTB", "MAC", {"OLTB ; b", " q"});
    put("OLTC", "INC", {"OLTC ; c"});
    put("OLTAB", "MAC", {"OLTAB ; ab", " q"});
    put("XOLT", "INT", {"XOLT ; outside the mask", " q"});
    // Written after put so that this fixed stamp is the one that remains. It holds a day number
    // and the seconds of the day, where 3723 is 01:02:03.
    other.Execute("s ^ROUTINE(\"OLTA\",0)=\"66000,3723\"");
    // Compiled object without source: not a routine of the list.
    other.Write("^rOBJ(\"OLTZ\")", "object only");
    TRoutines node(host, page.controls(), "USER");

    // The mask is held against the name without its type: OLT? accepts one more character, so OLTB
    // fits and OLTAB does not. XOLT exists to show that OLT* is anchored at the start, and *OLT
    // then finds it.
    const struct
    {
        int type;
        const char* mask;
        QStringList expected;
    } cases[] = {
        {0, "OLT*", {"OLTA.INT"}},
        {1, "OLT*", {"OLTAB.MAC", "OLTB.MAC"}},
        {2, "OLT*", {"OLTC.INC"}},
        {3, "OLT*", {"OLTAB.MAC", "OLTB.MAC", "OLTC.INC"}},
        {4, "OLT*", {"OLTA.INT", "OLTAB.MAC", "OLTB.MAC", "OLTC.INC"}},
        {4, "OLT?", {"OLTA.INT", "OLTB.MAC", "OLTC.INC"}},
        {4, "olt*", {}}, // letter case counts
        {0, "*OLT", {"XOLT.INT"}},
    };
    for (const auto& c : cases) {
        page.types.setCurrentIndex(c.type);
        // The added blanks must be trimmed by the node, or none of the expected names would match.
        page.mask.setEditText(QString(" ") + c.mask + " ");
        node.Activate();
        EXPECT_EQ(captions(page.list), c.expected) << c.type << " " << c.mask;
    }
    EXPECT_EQ(host.shownPage, &page.page);

    // The date column: $zd form 3, three blanks, $zt form 1 of the stamp node.
    page.types.setCurrentIndex(0);
    page.mask.setEditText("OLTA");
    node.Refresh();
    ASSERT_EQ(page.list.model().rowCount(), 1);
    EXPECT_EQ(cellText(page.list, 0, 1).toStdString(),
              other.Read("$zd(66000,3)_\"   \"_$zt(3723,1)"));

    // An empty mask lists everything, the new routine of a second session after Refresh.
    page.types.setCurrentIndex(4);
    page.mask.setEditText("");
    node.Refresh();
    EXPECT_FALSE(captions(page.list).contains("OLTNEW.INT"));
    put("OLTNEW", "INT", {"OLTNEW ; new", " q"});
    // The list is a snapshot taken at the last refresh, so the routine just stored must not show
    // up by itself.
    EXPECT_FALSE(captions(page.list).contains("OLTNEW.INT"));
    node.Refresh();
    EXPECT_TRUE(captions(page.list).contains("OLTNEW.INT"));
    EXPECT_TRUE(captions(page.list).contains("OLTC.INC"));

    // Every INT item has its source in this database's ^ROUTINE: neither object-only
    // routines nor the percent routines of %SYS are listed here.
    page.types.setCurrentIndex(0);
    node.Refresh();
    ASSERT_GT(page.list.model().rowCount(), 0);
    for (const QString& caption : captions(page.list)) {
        // Cutting four characters takes off ".INT", so OLTA.INT gives OLTA. The expression
        // compares $d with 0 and yields "0" whenever the routine's node exists, whatever mix of
        // value and descendants it has.
        const std::string name = caption.chopped(4).toStdString();
        EXPECT_EQ(other.Read("$d(^ROUTINE(\"" + name + "\"))=0"), "0") << name;
    }
    EXPECT_FALSE(captions(page.list).contains("OLTZ.INT"));
}

TEST_F(ObjectListNodesOnServer, GlobalsHideMappedNamesOnlyWhenAsked)
{
    other.Execute("s ^OLTG1=1,^OLTG2(1)=2,^%OLTP=3");
    // This page has no type box, so the null pointer checks that the globals node works without
    // one.
    TGlobals node(host, ObjectListPage{&page.page, &page.list, &page.mask, nullptr, &page.mapped},
                  "USER");
    const struct
    {
        bool mapped;
        const char* mask;
        QStringList expected;
    } cases[] = {
        {true, "^OLTG*", {"^OLTG1", "^OLTG2"}},
        {true, "^*OLT*", {"^%OLTP", "^OLTG1", "^OLTG2"}},
        {false, "^*OLT*", {"^OLTG1", "^OLTG2"}},
        {true, "OLTG*", {}}, // the caret is part of the name
    };
    // With mapped names off, ^*OLT* loses ^%OLTP but keeps ^OLTG1 and ^OLTG2, so the box acts on
    // top of the mask.
    for (const auto& c : cases) {
        page.mapped.setChecked(c.mapped);
        page.mask.setEditText(c.mask);
        node.Activate();
        EXPECT_EQ(captions(page.list), c.expected) << c.mapped << " " << c.mask;
    }
}

TEST_F(ObjectListNodesOnServer, BytecodeListsCompiledRoutinesWithTheirCompileDate)
{
    put("OLTK", "INT", {"OLTK ; k", " q 1"});
    // Compiles the routine on the server, which stores the object in ^rOBJ. Storing the source
    // alone would leave nothing for this list to show.
    ASSERT_EQ(other.Execute("s x=$v(\"rou\",\"c\",\"OLTK\")"), "");
    ASSERT_EQ(other.Read("$d(^rOBJ(\"OLTK\"))"), "1");
    // Too short to carry a compile date. Such an entry must still be listed, with an empty date
    // cell.
    other.Write("^rOBJ(\"OLTSHORT\")", "short");
    TBytecode node(host, page.controls(), "USER");
    page.mask.setEditText("OLT*");
    node.Activate();
    ASSERT_EQ(captions(page.list), (QStringList{"OLTK", "OLTSHORT"}));
    const QString date = cellText(page.list, 0, 1);
    // $h holds days and seconds separated by a comma, and the plus sign keeps the leading day
    // number, so this compares the compile date with today.
    EXPECT_EQ(date.left(10).toStdString(), other.Read("$zd(+$h,3)")) << date.toStdString();
    // "yyyy-mm-dd   hh:mm:ss"
    EXPECT_EQ(date.size(), 10 + 3 + 8) << date.toStdString();
    EXPECT_EQ(cellText(page.list, 1, 1), "");
}

TEST_F(ObjectListNodesOnServer, DeleteAsksAndKillsOnlyTheSelection)
{
    put("OLTA", "INT", {"OLTA ; a", " q"});
    put("OLTB", "MAC", {"OLTB ; b", " q"});
    put("OLTC", "INC", {"OLTC ; c"});
    put("OLTD", "INT", {"OLTD ; d", " q"});
    TRoutines node(host, page.controls(), "USER");
    page.mask.setEditText("OLT*");
    node.Activate();
    // OLTD.INT after OLTC.INC shows that the mixed list is sorted by name and not grouped by type.
    ASSERT_EQ(captions(page.list), (QStringList{"OLTA.INT", "OLTB.MAC", "OLTC.INC", "OLTD.INT"}));

    MessageBoxScript boxes;
    // Nothing selected: the information, no question.
    node.Delete();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, "Select at least one item.");
    EXPECT_EQ(boxes.calls()[0].caption, "Oskra Control Center @ 127.0.0.1");

    select(page.list, {"OLTB.MAC", "OLTC.INC"});
    // The answer has to be set before Delete, because the question opens and closes inside that
    // call.
    boxes.answer(QMessageBox::No);
    node.Delete();
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.calls()[1].text, "Are you sure to kill this routine[s]?");
    // $d gives 11 for a node with both a value and descendants, so the routine is still whole
    // after No. After Yes it gives 0, which means neither is left.
    EXPECT_EQ(other.Read("$d(^rMAC(\"OLTB\"))"), "11");
    EXPECT_EQ(other.Read("$d(^rINC(\"OLTC\"))"), "11");

    boxes.answer(QMessageBox::Yes);
    node.Delete();
    EXPECT_EQ(other.Read("$d(^rMAC(\"OLTB\"))"), "0");
    EXPECT_EQ(other.Read("$d(^rINC(\"OLTC\"))"), "0");
    EXPECT_EQ(other.Read("$d(^ROUTINE(\"OLTA\"))"), "11");
    EXPECT_EQ(other.Read("$d(^ROUTINE(\"OLTD\"))"), "11");
    // No Refresh is called here: Delete itself has to bring the list up to date.
    EXPECT_EQ(captions(page.list), (QStringList{"OLTA.INT", "OLTD.INT"}));
}

TEST_F(ObjectListNodesOnServer, DeleteOfGlobalsAndObjects)
{
    other.Execute("s ^OLTG1=1,^OLTG2(1)=2");
    other.Write("^rOBJ(\"OLTO1\")", "x");
    other.Write("^rOBJ(\"OLTO2\")", "y");
    MessageBoxScript boxes;

    TGlobals globals(host, page.controls(), "USER");
    page.mask.setEditText("^OLTG*");
    globals.Activate();
    select(page.list, {"^OLTG2"});
    boxes.answer(QMessageBox::Yes);
    globals.Delete();
    EXPECT_EQ(boxes.calls().back().text, "Are you sure to kill this global[s]?");
    EXPECT_EQ(other.Read("$d(^OLTG2)"), "0");
    EXPECT_EQ(other.Read("$d(^OLTG1)"), "1");
    EXPECT_EQ(captions(page.list), QStringList{"^OLTG1"});

    TBytecode objects(host, page.controls(), "USER");
    page.mask.setEditText("OLTO*");
    // This node shares the page with the globals node above, and the list still holds global names
    // until Activate refills it. Selecting before that would not find OLTO1.
    objects.Activate();
    select(page.list, {"OLTO1"});
    boxes.answer(QMessageBox::Yes);
    objects.Delete();
    EXPECT_EQ(boxes.calls().back().text, "Are you sure to kill this compiled routine[s]?");
    EXPECT_EQ(other.Read("$d(^rOBJ(\"OLTO1\"))"), "0");
    EXPECT_EQ(other.Read("$d(^rOBJ(\"OLTO2\"))"), "1");
}

TEST_F(ObjectListNodesOnServer, GlobalKillRefusesWhatIsNotAGlobalName)
{
    other.Execute("s ^OLTG1=1");
    OskConnectRoutineAccess access(host.connection);
    ObjectListServer server(access, "USER");
    // Placed in a kill command, the first text would read as two globals and the second as a local
    // variable. Both must be refused before anything is sent, so ^OLTG1 keeps its value.
    EXPECT_THROW(server.killGlobals({"^OLTG1,^OLTG2"}), ObjectListError);
    EXPECT_THROW(server.killGlobals({"OLTG1"}), ObjectListError);
    EXPECT_EQ(other.Read("$d(^OLTG1)"), "1");
}

TEST_F(ObjectListNodesOnServer, FirstLinesOfEachType)
{
    put("OLTA", "INT", {"OLTA ; first of a", " q"});
    put("OLTB", "MAC", {"OLTB ; first of b", " q"});
    put("OLTC", "INC", {"OLTC ; \"quoted\" c"});
    OskConnectRoutineAccess access(host.connection);
    ObjectListServer server(access, "USER");
    // The results follow the order of the request, one for each caption. The type is read without
    // regard to case, a caption without a type is taken as INT, and a routine that does not exist
    // gives an empty string so that the later positions would not shift.
    EXPECT_EQ(server.firstLines({"OLTC.INC", "OLTA.INT", "OLTB.mac", "OLTA", "OLTGONE.INT"}),
              (std::vector<std::string>{"OLTC ; \"quoted\" c", "OLTA ; first of a",
                                        "OLTB ; first of b", "OLTA ; first of a", ""}));
    // The request ran in the node's database, whatever the session's was.
    EXPECT_EQ(host.connection.Read("$znspace"), "USER");
}

TEST_F(ObjectListNodesOnServer, CompileReportsEveryRoutineOfTheSelection)
{
    put("OLTOK", "INT", {"OLTOK ; fine", " q 1"});
    put("OLTBAD", "INT", {"OLTBAD ; broken", " s x=(", " q"});
    put("OLTM", "MAC", {"OLTM ; macro", " q 2"});
    put("OLTC", "INC", {"OLTC ; include"});
    OskConnectRoutineAccess access(host.connection);
    // CompileCaptions is given no database, so the session itself must be in USER beforehand.
    ASSERT_EQ(host.connection.Execute("zn \"USER\""), "");
    CompileReport report;
    int steps = 0;
    // Of the five captions, OLTC.INC is skipped and OLTM.INT is covered by OLTM.MAC. That leaves
    // OLTM.MAC, OLTBAD.INT and OLTOK.INT, and the callback runs once for each.
    CompileCaptions(access, {"OLTBAD.INT", "OLTC.INC", "OLTOK.INT", "OLTM.MAC", "OLTM.INT"}, report,
                    [&steps] { ++steps; });
    const std::string text = report.text();
    EXPECT_EQ(steps, 3) << text; // OLTM.INT comes with the macro routine
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the report begins with the skipped include file and then the macro routine, ahead of the INT
    // routines.
    EXPECT_EQ(text.rfind("Compilation of OLTC.INC skipped.\nCompile routine OLTM.MAC\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("Routine OLTM.MAC compiled successfully.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Routine OLTOK.INT compiled successfully.\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Compile routine OLTM.INT"), std::string::npos) << text;
    const std::size_t bad = text.find("Compile routine OLTBAD.INT\n");
    ASSERT_NE(bad, std::string::npos) << text;
    // The broken routine comes before the good one, so the success of OLTOK also shows that a
    // failed compile does not end the run.
    EXPECT_LT(bad, text.find("Compile routine OLTOK.INT")) << text;
    EXPECT_EQ(text.find("Routine OLTBAD.INT compiled successfully."), std::string::npos) << text;
    EXPECT_EQ(other.Read("$d(^rOBJ(\"OLTOK\"))"), "1");
    EXPECT_EQ(other.Read("$d(^rOBJ(\"OLTM\"))"), "1");
    // An include file leaves no object of its own.
    EXPECT_EQ(other.Read("$d(^rOBJ(\"OLTC\"))"), "0");
}

TEST_F(ObjectListNodesOnServer, EditStartsTheEditorWithTheConnectionAndTheName)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString out = bin.filePath("args.txt");
    // Stand-ins for the editors: each writes its name and arguments, one a line.
    for (const char* program : {"oskrare", "oskrage"}) {
        QFile script(bin.filePath(program));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The text goes to a temporary name and is then renamed, so once the file exists under its
        // final name it is complete. Writing it directly would let the waiting test read half of
        // it.
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$(basename \"$0\")\" \"$@\" > '" + out +
                      ".tmp' && mv '" + out + ".tmp' '" + out + "'\n")
                         .toUtf8());
        // Closed before use, because buffered text must reach the disk and Linux refuses to run a
        // file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    // Waits up to 20 seconds for the editor, which runs as a separate process, then reads what it
    // wrote. Removing the file makes the next call wait for its own editor and not see the old
    // arguments.
    auto arguments = [&out] {
        EXPECT_TRUE(QTest::qWaitFor([&out] { return QFile::exists(out); }, 20000));
        QFile file(out);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        file.close();
        QFile::remove(out);
        // The output ends with a newline, so splitting leaves an empty last piece that is not an
        // argument.
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    };
    const QString port = QString::number(sharedServer().port());

    put("OLTA", "INT", {"OLTA ; a", " q"});
    put("OLTB", "MAC", {"OLTB ; b", " q"});
    TRoutines routines(host, page.controls(), "USER");
    page.mask.setEditText("OLT*");
    routines.Activate();
    page.list.selectRows({});
    routines.Edit(); // nothing selected: nothing starts
    select(page.list, {"OLTB.MAC", "OLTA.INT"});
    routines.Edit(); // the first selected in list order
    EXPECT_EQ(arguments(), (QStringList{"oskrare", "-host", "127.0.0.1", "-port", port, "-database",
                                        "USER", "-name", "OLTA.INT"}));

    other.Execute("s ^OLTG1=1");
    TGlobals globals(host, page.controls(), "USER");
    page.mask.setEditText("^OLTG1");
    globals.Activate();
    select(page.list, {"^OLTG1"});
    globals.Edit();
    EXPECT_EQ(arguments(), (QStringList{"oskrage", "-host", "127.0.0.1", "-port", port, "-database",
                                        "USER", "-name", "^OLTG1"}));
    // The environment belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    qputenv("PATH", path);
}

namespace {

// The action runs later, when the dialog is open, so it holds its own copy of the path. The cast
// is unchecked, so use it only for a step whose dialog is a QFileDialog.
ModalScript::Action openFile(const QString& path)
{
    return [path](QDialog* dialog) {
        static_cast<QFileDialog*>(dialog)->selectFile(path);
        dialog->accept();
    };
}

ModalScript::Action saveFile(const QString& path)
{
    return [path](QDialog* dialog) {
        static_cast<QFileDialog*>(dialog)->selectFile(path);
        dialog->accept();
    };
}

} // namespace

TEST_F(ObjectListNodesOnServer, ExportAndImportOfEachKindFromThePages)
{
    QTemporaryDir dir;
    MessageBoxScript boxes;
    ModalScript script;

    // Routines: the selected one goes out, comes back after being killed.
    put("OLTA", "INT", {"OLTA ; exported", " q"});
    put("OLTB", "INT", {"OLTB ; left out", " q"});
    TRoutines routines(host, page.controls(), "USER");
    page.mask.setEditText("OLT*");
    routines.Activate();
    routines.Export(); // nothing selected
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, "Select at least one item.");
    select(page.list, {"OLTA.INT"});
    const QString routineFile = dir.filePath("r.rou");
    // Dialogs are scripted before the call that opens them, since that call does not return until
    // they close. A pending count of 0 afterwards shows that the expected dialog really appeared.
    script.expect("RouSaveDialog", saveFile(routineFile));
    routines.Export();
    EXPECT_EQ(script.pending(), 0);
    // Both routines are killed, so whatever exists after the import came from the file. OLTA
    // returning and OLTB staying away shows that only the selection was exported.
    other.Execute("k ^ROUTINE(\"OLTA\"),^ROUTINE(\"OLTB\")");
    script.expect("OpenDialog", openFile(routineFile));
    // Plays the user's way through the wizard: on to the options, compiling switched off, on again
    // to import, then close. The steps must keep this order.
    script.expect("RouImportForm", [](QDialog* dialog) {
        auto* wizard = static_cast<TRouImportForm*>(dialog);
        wizard->btnNext->click();
        wizard->cbCompile->setChecked(false);
        wizard->btnNext->click();
        wizard->btnClose->click();
    });
    routines.Import();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(other.Read("$g(^ROUTINE(\"OLTA\",1))"), "OLTA ; exported");
    EXPECT_EQ(other.Read("$d(^ROUTINE(\"OLTB\"))"), "0");
    EXPECT_EQ(captions(page.list), QStringList{"OLTA.INT"}); // refreshed

    // Globals: the export's information line names the Control Center.
    other.Execute("s ^OLTG1(1)=\"one\",^OLTG2=2");
    TGlobals globals(host, page.controls(), "USER");
    page.mask.setEditText("^OLTG*");
    globals.Activate();
    select(page.list, {"^OLTG1"});
    const QString globalFile = dir.filePath("g.gsa");
    script.expect("GlbSaveDialog", saveFile(globalFile));
    globals.Export();
    EXPECT_EQ(script.pending(), 0);
    QFile exported(globalFile);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_TRUE(exported.readAll().contains("OskraCC "));
    exported.close();
    // Both globals go, although only ^OLTG1 was exported, so ^OLTG2 would reappear if the export
    // had ignored the selection.
    other.Execute("k ^OLTG1,^OLTG2");
    script.expect("OpenDialog", openFile(globalFile));
    script.expect("ImportGlobalsForm", [](QDialog* dialog) {
        static_cast<TImportGlobalsForm*>(dialog)->btnImport->click();
    });
    globals.Import();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(boxes.calls().back().text, "Global's import done.");
    EXPECT_EQ(other.Read("$g(^OLTG1(1))"), "one");
    EXPECT_EQ(other.Read("$d(^OLTG2)"), "0");
    EXPECT_EQ(captions(page.list), QStringList{"^OLTG1"});

    // Compiled routines.
    put("OLTK", "INT", {"OLTK ; k", " q 1"});
    ASSERT_EQ(other.Execute("s x=$v(\"rou\",\"c\",\"OLTK\")"), "");
    // Kept from before the export, so that the imported object can be compared with it in full and
    // not just checked for existence.
    const std::string object = other.Read("^rOBJ(\"OLTK\")");
    TBytecode objects(host, page.controls(), "USER");
    page.mask.setEditText("OLTK");
    objects.Activate();
    select(page.list, {"OLTK"});
    const QString objectFile = dir.filePath("b.oko");
    script.expect("BCSaveDialog", saveFile(objectFile));
    objects.Export();
    EXPECT_EQ(script.pending(), 0);
    other.Execute("k ^rOBJ(\"OLTK\")");
    script.expect("OpenDialog", openFile(objectFile));
    script.expect("BCListForm",
                  [](QDialog* dialog) { static_cast<TBCListForm*>(dialog)->btnOK->click(); });
    objects.Import();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(boxes.calls().back().text, "Compiled routine's import done.");
    EXPECT_EQ(other.Read("^rOBJ(\"OLTK\")"), object);
    EXPECT_EQ(captions(page.list), QStringList{"OLTK"});
}
