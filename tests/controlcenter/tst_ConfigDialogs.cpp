// The configuration dialogs against a real oskrad: a key changed in the server
// configuration reaches oskra.ini with the rest of the file intact; a database defined
// with a root file and an extent is usable from a new session at once; its size limit
// stops writes with <DBFULL> and keeps everything stored before; the list dialog shows
// the server's databases; a new database never takes the name of an existing one.
#include "controlcenter/config/ConfigQueries.h"
#include "controlcenter/config/DatabaseConfigForm.h"
#include "controlcenter/config/DatabasePropForm.h"
#include "controlcenter/config/ServerConfigForm.h"
#include "tests/harness/MessageBoxScript.h"
#include "tests/harness/ModalScript.h"
#include "tests/harness/OskradServer.h"
#include "tests/harness/WidgetFinder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace oskra::controlcenter;
using oskra::connection::TOskConnect;

namespace {

// Runs the configuration forms against the fixture's own oskrad and checks both what the widgets
// show and what the files under mgr and db then hold. SetUp starts the server and connects
// m_connect to USER; the forms and ConfigQueries work through that connection, while further
// sessions are opened where a test must see the server from outside. Answers for dialogs and
// message boxes are queued before the call that opens them. File texts are read in binary mode and
// compared whole, so a change anywhere in an INI file fails the test.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ConfigDialogsOnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OskradServer::available())
            GTEST_SKIP() << "no oskrad in this build";
        ASSERT_TRUE(m_server.start()) << m_server.errorText().toStdString();
        connectTo(m_connect, "USER");
    }
    // Runs after a skipped SetUp too, when m_connect was never made active, hence the check.
    void TearDown() override
    {
        if (m_connect.GetActive())
            m_connect.SetActive(false);
    }
    // A failed ASSERT leaves only this helper. Called from SetUp, the fatal failure also keeps the
    // test body from running; called from a test, the body goes on with the failure recorded.
    void connectTo(TOskConnect& connect, const std::string& nspace)
    {
        connect.SetHost("127.0.0.1");
        connect.SetServerPort(m_server.port());
        connect.NameSpace = nspace;
        connect.SetActive(true);
        ASSERT_TRUE(connect.GetActive()) << connect.MError;
        ASSERT_EQ(connect.Execute("zn \"" + nspace + "\""), "");
    }
    std::filesystem::path mgr() const
    {
        return std::filesystem::path(m_server.directory().toStdString()) / "mgr";
    }
    std::filesystem::path dataDir() const
    {
        return std::filesystem::path(m_server.directory().toStdString()) / "db";
    }

    // Declared before m_connect, so it is destroyed after it: the connection goes away while the
    // server object still exists.
    OskradServer m_server;
    TOskConnect m_connect;
};

TEST_F(ConfigDialogsOnServer, ServerConfigurationWritesOneKeyAndKeepsTheRestOfTheFile)
{
    const std::string before = fileText(mgr() / "oskra.ini");
    // The line feed keeps a longer number such as 50230 from matching. The check also guards the
    // replace further down, which would throw if the text were not found.
    ASSERT_NE(before.find("Port=5023\n"), std::string::npos);
    MessageBoxScript boxes;
    {
        TServerConfigForm form(m_connect, nullptr);
        form.show();
        auto* port = findWidget<QLineEdit>(&form, "edtTelnetPort");
        EXPECT_EQ(port->text(), "5023");
        EXPECT_EQ(findWidget<QLineEdit>(&form, "edtNamespace")->text(), "USER");
        port->setText("6023");
        QTest::mouseClick(findWidget<QPushButton>(&form, "btnSave"), Qt::LeftButton);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.calls()[0].text.startsWith("All changes made are saved successfully."));
        QTest::mouseClick(findWidget<QPushButton>(&form, "btnClose"), Qt::LeftButton);
        EXPECT_EQ(boxes.count(), 1) << "nothing left to ask about";
    }
    std::string expected = before;
    // 10 is the length of the key, the equals sign, four digits and the line feed. Everything else
    // in expected stays as it was before the form opened.
    expected.replace(expected.find("Port=5023\n"), 10, "Port=6023\n");
    EXPECT_EQ(fileText(mgr() / "oskra.ini"), expected);
}

TEST_F(ConfigDialogsOnServer, NewDatabaseIsUsableAndItsSizeLimitStopsWrites)
{
    ConfigQueries queries(m_connect);
    DBList list;
    DatabaseDefinitions(queries).readList(list);
    DB db;
    MessageBoxScript boxes;
    ModalScript modals;
    const QString root = QString::fromStdString((dataDir() / "limited.db").string());
    const QString extent = QString::fromStdString((dataDir() / "limited1.db").string());
    // The returned action runs later, when the dialog is open and fill has long returned, so name
    // and limit are captured by value.
    auto fill = [](const QString& name, const char* limit) {
        return [=](QDialog* dialog) {
            findWidget<QLineEdit>(dialog, "edtName")->setText(name);
            findWidget<QLineEdit>(dialog, "edtSizeLimit")->setText(limit);
            dialog->accept();
        };
    };
    // One expectation for each btnAddClick below, used in this order: the root file first, then
    // the extent, each with a limit of 1 MB.
    modals.expect("FilePropForm", fill(root, "1"));
    modals.expect("FilePropForm", fill(extent, "1"));
    {
        TDatabasePropForm form(queries, db, list, false, nullptr);
        form.show();
        QTest::keyClicks(findWidget<QLineEdit>(&form, "edtName"), "limited");
        form.btnAddClick();
        form.btnAddClick();
        EXPECT_EQ(findWidget<QTreeWidget>(&form, "lvFiles")->topLevelItemCount(), 2);
        form.btnSaveClick();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // Both file dialogs were really opened, so the two rows in lvFiles come from them.
    EXPECT_EQ(modals.pending(), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.calls()[0].text.startsWith("Database configuration has been saved."));
    // Typed as "limited": the form hands the name back in upper case through the db it was given.
    EXPECT_EQ(db.Name, "LIMITED");
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "limited.db"));
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "limited1.db"));

    // A new session works in the new database without a restart.
    TOskConnect session;
    connectTo(session, "LIMITED");
    EXPECT_EQ(session.Read("$znspace"), "LIMITED");
    EXPECT_EQ(session.Execute("s ^keep(1)=\"first\""), "");
    // 500-byte values until both 1 MB files are full.
    std::string reply = session.Execute("f i=1:1:10000 s ^G(i)=$j(\"\",500) s ^count=i");
    // The loop would store 5,000,000 bytes in 10000 passes, far beyond both files, so it has to
    // end with the error in the reply.
    EXPECT_NE(reply.find("<DBFULL>"), std::string::npos)
        << reply << fileText(mgr() / "oskradb.ini");
    // Each pass sets ^count after ^G(i), so when ^G(i) is refused ^count still holds the number of
    // the last value stored.
    const int stored = std::stoi(session.Read("^count"));
    // With 500 bytes a value, one file's 1048576 bytes are passed from 2098 values on, which shows
    // that the extent is used as well. The upper bound of 2097152 bytes allows at most 4194
    // values.
    EXPECT_GT(stored * 500, 1048576) << "more than one file holds";
    EXPECT_LT(stored * 500, 2 * 1048576) << "within the two limits";
    session.SetActive(false);

    // Nothing stored before the refusal is lost, seen from another new session.
    TOskConnect again;
    connectTo(again, "LIMITED");
    EXPECT_EQ(again.Read("^keep(1)"), "first");
    // $o with -1 steps backwards from the empty subscript and so gives the last one; a value half
    // stored by the refused pass would show here as stored + 1.
    EXPECT_EQ(again.Read("$o(^G(\"\"),-1)"), std::to_string(stored));
    EXPECT_EQ(again.Read("$l(^G(" + std::to_string(stored) + "))"), "500");
    // Walks ^G from the front and counts, because the last subscript alone would not reveal a gap.
    // The f with two blanks after it has no argument and runs until q leaves it at the end.
    again.Execute("s n=0,i=\"\" f  s i=$o(^G(i)) q:i=\"\"  s n=n+1");
    EXPECT_EQ(again.Read("n"), std::to_string(stored));
    again.SetActive(false);
}

TEST_F(ConfigDialogsOnServer, NewDatabaseUnderAnExistingNameIsRefused)
{
    const std::string before = fileText(mgr() / "oskradb.ini");
    // Without a USER section the refusals below would prove nothing.
    ASSERT_NE(before.find("[USER]"), std::string::npos) << before;
    ConfigQueries queries(m_connect);
    DBList list;
    DatabaseDefinitions(queries).readList(list);
    const std::filesystem::path newFile = dataDir() / "another.db";
    MessageBoxScript boxes;
    ModalScript modals; // no file dialog may open: none is expected
    DB db;
    {
        TDatabasePropForm form(queries, db, list, false, nullptr);
        form.show();
        // Typed in lower case although the list holds USER: the name must be refused whatever its
        // case.
        QTest::keyClicks(findWidget<QLineEdit>(&form, "edtName"), "user");
        // Refused before a data file is created for it.
        form.btnAddClick();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.calls()[0].text.startsWith("Database USER already exists."))
            << boxes.calls()[0].text.toStdString();
        EXPECT_EQ(findWidget<QTreeWidget>(&form, "lvFiles")->topLevelItemCount(), 0);
        // And at OK, for a definition that has its file.
        db.Files = {{newFile.string(), 0}};
        // The file was put into db directly, since the Add button refuses before one can be
        // chosen. Nothing has created it on disk, so its absence at the end shows that the save
        // did not either.
        form.btnSaveClick();
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_TRUE(boxes.calls()[1].text.startsWith("Database USER already exists."));
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_TRUE(form.isVisible());
    }
    EXPECT_EQ(fileText(mgr() / "oskradb.ini"), before);
    EXPECT_FALSE(std::filesystem::exists(newFile));
}

TEST_F(ConfigDialogsOnServer, AddClosedWithOKBeforeAnyChangeListsNothingNew)
{
    const std::string before = fileText(mgr() / "oskradb.ini");
    MessageBoxScript boxes;
    ModalScript modals;
    TDatabaseConfigForm form(m_connect, nullptr);
    form.show();
    auto* list = findWidget<QTreeWidget>(&form, "lwDatabases");
    const int rows = list->topLevelItemCount();
    // With an empty list, an unchanged row count would say little.
    ASSERT_GT(rows, 0);
    // Queued before the click on btnAdd, during which the dialog opens and is answered; pending()
    // right after the click shows that it came up.
    modals.expect("DatabasePropForm", [](QDialog* dialog) {
        QTest::mouseClick(findWidget<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    });
    QTest::mouseClick(findWidget<QPushButton>(&form, "btnAdd"), Qt::LeftButton);
    EXPECT_EQ(modals.pending(), 0);
    // OK without a change neither warns nor asks for confirmation.
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(list->topLevelItemCount(), rows);
    EXPECT_EQ(fileText(mgr() / "oskradb.ini"), before);
}

TEST_F(ConfigDialogsOnServer, ListShowsTheServersDatabasesAndDeleteKeepsTheFiles)
{
    MessageBoxScript boxes;
    TDatabaseConfigForm form(m_connect, nullptr);
    form.show();
    auto* list = findWidget<QTreeWidget>(&form, "lwDatabases");
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    EXPECT_TRUE(names.contains("USER")) << names.join(",").toStdString();
    EXPECT_TRUE(names.contains("SAMPLES"));
    const int samples = static_cast<int>(names.indexOf("SAMPLES"));
    EXPECT_EQ(list->topLevelItem(samples)->text(1), "+");
    list->setCurrentItem(list->topLevelItem(samples));
    // The answer has to be waiting before btnDeleteClick, which asks for confirmation.
    boxes.answer(QMessageBox::Yes);
    form.btnDeleteClick();
    // names was filled before the deletion, so it still counts SAMPLES.
    EXPECT_EQ(list->topLevelItemCount(), names.size() - 1);
    // Only the definition goes: the section leaves oskradb.ini while the data file stays on disk.
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "samples.db"));
    EXPECT_EQ(fileText(mgr() / "oskradb.ini").find("[SAMPLES]"), std::string::npos);

    // A file an open database uses is neither deleted nor created over.
    ConfigQueries queries(m_connect);
    const std::string user = (dataDir() / "user.db").string();
    // States differ by what the path is: the file of the open USER database gives 1, a directory
    // 2, and a path outside the server's directory -1.
    EXPECT_EQ(queries.fileState(user), "1");
    EXPECT_EQ(queries.fileState(dataDir().string()), "2");
    EXPECT_EQ(queries.fileState("/etc/passwd"), "-1");
    // The two refusals arrive differently: deleteFile throws, createRootFile returns a text that
    // is not empty.
    EXPECT_THROW(queries.deleteFile(user), EConfigRequest);
    EXPECT_NE(queries.createRootFile(user), "");
    EXPECT_TRUE(std::filesystem::exists(user));
}

} // namespace
