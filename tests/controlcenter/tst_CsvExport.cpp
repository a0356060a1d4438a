// "Export to csv..." of the main window end to end: the CSV save dialog's delimiter, Tab
// and "With header" choices, and the file of every node that can export compared byte for
// byte with what it must hold (fields with the delimiter, quotes or blanks quoted, CR LF
// line ends). Nodes that cannot export show no dialog.
#include "tests/controlcenter/MainFormFixture.h"

#include "controlcenter/MonitorNodes.h"
#include "controlcenter/ObjectListModel.h"
#include "controlcenter/ObjectListView.h"
#include "controlcenter/monitor/MonitorPages.h"
#include "transfer/dialogs/SaveDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

using oskra::transfer::TCSVSaveDialog;

namespace {

// Drives a real main window: a tree node is selected, miExporttocsv is triggered, ModalScript
// fills the CSV dialog, and the bytes of the written file are compared with the expected text.
// setRows must follow the selection, because selecting a node lists what the server has, and the
// test's rows are to replace that. Files are read in binary mode so that CR LF line ends stay
// visible. The server is shared by the whole test program, so globals set on it are removed again.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Puts the rows into the list as shown: widget items for the monitor's lists, the model's
// rows (caption, date) for the object lists.
void setRows(QWidget* list, const std::vector<QStringList>& rows)
{
    // Object lists take their rows through the model. value() gives an empty string past the end
    // of a row, so {"^A"} becomes a caption with an empty date.
    if (auto* objects = qobject_cast<ObjectListView*>(list)) {
        std::vector<oskra::controlcenter::ObjectRow> entries;
        for (const QStringList& row : rows)
            entries.push_back({row.value(0).toStdString(), row.value(1).toStdString(), {}});
        objects->model().setRows(std::move(entries));
        return;
    }
    auto* items = qobject_cast<QTreeWidget*>(list);
    // A list of neither kind ends the helper here instead of being used as a null pointer.
    ASSERT_NE(items, nullptr);
    items->clear();
    for (const QStringList& row : rows)
        items->addTopLevelItem(new QTreeWidgetItem(row));
}

// Fills the CSV dialog's panel and names the file.
ModalScript::Action saveCsv(const QString& file, const QString& delimiter, bool tab, bool header)
{
    // Runs only when the dialog opens, after saveCsv has returned, so the arguments are captured
    // by value.
    return [=](QDialog* dialog) {
        auto* csv = static_cast<TCSVSaveDialog*>(dialog);
        csv->edtDelimiter->setText(delimiter);
        // click() toggles the box and emits clicked as a user would, so it is used only when the
        // state differs from the one wanted.
        if (csv->cbTab->isChecked() != tab)
            csv->cbTab->click();
        if (csv->cbHeader->isChecked() != header)
            csv->cbHeader->click();
        // Choosing Tab disables the delimiter field, whose text then has no effect.
        EXPECT_EQ(csv->edtDelimiter->isEnabled(), !tab);
        csv->selectFile(file);
        dialog->accept();
    };
}

class CsvExportTest : public MainFormTest
{
protected:
    void select(const QModelIndex& index) { form->TreeView->setCurrentIndex(index); }

    // Walks from the first top-level node, the databases, to USER and then to the child with this
    // caption, for example Routines.
    QModelIndex userChild(const char* caption)
    {
        TNodeTreeModel& tree = *form->TreeModel;
        return tree.findChild(tree.findChild(tree.index(0, 0), "USER"), caption);
    }

    // Runs the command with the dialog filled as given; the file's bytes.
    std::string exportWith(const QString& delimiter, bool tab, bool header)
    {
        // A new name for each export, out1.csv and then out2.csv, so that a second export in one
        // test cannot be mistaken for the first.
        const QString file = dir.filePath(QString("out%1.csv").arg(++exports));
        ModalScript dialogs;
        dialogs.expect("CSVSaveDialog", saveCsv(file, delimiter, tab, header));
        form->miExporttocsv->trigger();
        // Shows that the command really opened the CSV dialog.
        EXPECT_EQ(dialogs.pending(), 0);
        return slurp(file.toStdString());
    }

    std::unique_ptr<TMainForm> form = startForm();
    QTemporaryDir dir;
    int exports = 0;
};

} // namespace

TEST_F(CsvExportTest, RoutinesFromTheServerWithTheirQuotedDates)
{
    // A separate connection prepares the routine, so the window has to find it on the server. The
    // time 3723 is in seconds, 1 * 3600 + 2 * 60 + 3, that is 01:02:03.
    TOskConnect own;
    connectTo(own, sharedServer().port(), "USER");
    own.Execute("k ^ROUTINE(\"OLTCSV\") s ^ROUTINE(\"OLTCSV\",0)=\"66000,3723\","
                "^ROUTINE(\"OLTCSV\",1)=\"OLTCSV ; csv\",^ROUTINE(\"OLTCSV\")=\"1,12\"");
    // Type and filter are in place before the node is selected, so that the listing holds just the
    // prepared routine.
    form->cbRoutineType->setCurrentIndex(0);
    form->cbRoutinesFilter->setEditText("OLTCSV");
    select(userChild("Routines"));
    ASSERT_EQ(form->lvRoutines->model().rowCount(), 1);
    // The server formats the date itself, which spares the test a fixed text. The three blanks
    // between date and time are what makes the field quoted.
    const std::string date = own.Read("$zd(66000,3)_\"   \"_$zt(3723,1)");
    EXPECT_EQ(exportWith(";", false, true),
              "\"Routine Name\";\"Date Change\"\r\nOLTCSV.INT;\"" + date + "\"\r\n");
    // Without the header, and with another delimiter, the same row must follow from the first byte
    // on.
    EXPECT_EQ(exportWith("|", false, false), "OLTCSV.INT|\"" + date + "\"\r\n");
    own.Execute("k ^ROUTINE(\"OLTCSV\")");
}

TEST_F(CsvExportTest, EveryListThatCanExportWritesItsFile)
{
    const QModelIndex databases = form->TreeModel->index(0, 0);
    const QModelIndex jobs = form->TreeModel->index(1, 0);
    const QModelIndex locks = form->TreeModel->index(2, 0);
    // Quoting depends on the list. A lock named ^X("a,b") is put in quotes with its inner quotes
    // doubled, giving "^X(""a,b"")", while the global ^B;C stays bare even with a semicolon as
    // delimiter.
    const struct
    {
        // Names the case in the failure message.
        const char* what;
        QModelIndex node;
        QWidget* list;
        std::vector<QStringList> rows;
        QString delimiter;
        // When true, a tab separates the fields even though delimiter says otherwise.
        bool tab;
        bool header;
        std::string expected;
    } cases[] = {
        {"databases never quoted",
         databases,
         form->lvDatabases,
         {{"USER"}, {"A;B \"C\""}},
         ";",
         false,
         true,
         "DatabaseName\r\nUSER\r\nA;B \"C\"\r\n"},
        {"routines, tab whatever the delimiter says",
         userChild("Routines"),
         form->lvRoutines,
         {{"A.INT", "2026-01-02   03:04:05"}, {"B.MAC", ""}},
         ",",
         true,
         true,
         "\"Routine Name\"\t\"Date Change\"\r\nA.INT\t\"2026-01-02   03:04:05\"\r\nB.MAC\t\r\n"},
        {"globals: the header quoted for its blank, the names as they stand",
         userChild("Globals"),
         form->lvGlobals,
         {{"^A"}, {"^B;C"}},
         ";",
         false,
         true,
         "\"Global Name\"\r\n^A\r\n^B;C\r\n"},
        {"bytecode without header",
         userChild("Bytecode"),
         form->lvBytecode,
         {{"A", "2026-01-02   03:04:05"}},
         ";",
         false,
         false,
         "A;\"2026-01-02   03:04:05\"\r\n"},
        {"locks holding the delimiter and quotes",
         locks,
         form->Monitor.Locks->lvLocks,
         {{"^X(\"a,b\")", "12", "1"}, {"^Y", "13", "2"}},
         ",",
         false,
         true,
         "Name,Job,Count\r\n\"^X(\"\"a,b\"\")\",12,1\r\n^Y,13,2\r\n"},
        {"jobs with an empty field and a blank",
         jobs,
         form->Monitor.Jobs->lvJobs,
         {{"123", "USER", "", "my dev", "^A"}},
         ";",
         false,
         true,
         "Process;Database;Routine;Device;\"Last Global\"\r\n123;USER;;\"my dev\";^A\r\n"},
        {"an empty list without header",
         userChild("Globals"),
         form->lvGlobals,
         {},
         ";",
         false,
         false,
         ""},
    };
    for (const auto& c : cases) {
        select(c.node);
        // The list as shown is written, whatever the server listed.
        setRows(c.list, c.rows);
        // EXPECT lets the remaining cases run after a mismatch.
        EXPECT_EQ(exportWith(c.delimiter, c.tab, c.header), c.expected) << c.what;
    }
}

TEST_F(CsvExportTest, NodesWithoutAListShowNoDialog)
{
    ModalScript dialogs; // any dialog fails the test
    TNodeTreeModel& tree = *form->TreeModel;
    // The fourth and fifth top-level nodes, and a database itself rather than one of its children.
    for (const QModelIndex& node :
         {tree.index(3, 0), tree.index(4, 0), tree.findChild(tree.index(0, 0), "USER")}) {
        select(node);
        // Makes sure the selection took effect; otherwise the command would act on the node
        // selected before.
        ASSERT_EQ(form->TreeView->currentIndex(), node);
        form->miExporttocsv->trigger();
    }
    EXPECT_EQ(dialogs.handled(), 0);
}
