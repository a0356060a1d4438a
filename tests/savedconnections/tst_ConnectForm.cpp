// Widget tests of the Select Connection dialog driven as a user would: the list rebuilt
// from the store on every show, the "Server" column, Add (with the duplicate-name loop),
// Edit (no renaming), Delete (with its question), GetConnection, double-click, and
// saving before the dialog closes.
#include "savedconnections/ConnectForm.h"

#include "platform/Settings.h"
#include "savedconnections/ConnectionStore.h"
#include "savedconnections/EditConnectionForm.h"
#include "tests/harness/IsolatedSettings.h"
#include "tests/harness/MessageBoxScript.h"
#include "tests/harness/ModalScript.h"
#include "tests/harness/WidgetFinder.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace oskra::platform;
using namespace oskra::savedconnections;

namespace {

// A row that does not exist gives a null item and so an empty list. A comparison with three
// expected texts then fails as an ordinary mismatch instead of crashing the test program.
QStringList rowTexts(const QTreeWidget* list, int row)
{
    const QTreeWidgetItem* item = list->topLevelItem(row);
    return item ? QStringList{item->text(0), item->text(1), item->text(2)} : QStringList();
}

// Fills the Edit Connection dialog and presses a button.
ModalScript::Action fillEdit(const TConnection& values, bool pressOk = true)
{
    // Both arguments are captured by value because the action runs later, when the dialog opens.
    // By then the temporary TConnection passed to fillEdit is gone, so a captured reference would
    // dangle.
    return [values, pressOk](QDialog* dialog) {
        auto* form = qobject_cast<TEditConnectionForm*>(dialog);
        // A failed ASSERT returns from this lambda alone, not from the test, and leaves the dialog
        // without a button press.
        ASSERT_NE(form, nullptr);
        // Read-only stops typing but not setText() from code. Without this check the helper would
        // put a new name into a field that a user cannot change.
        if (!form->edtName->isReadOnly())
            form->edtName->setText(values.Name);
        form->edtHost->setText(values.Host);
        form->edtAddress->setText(values.Address);
        form->edtPort->setText(values.Port);
        form->edtDatabase->setText(values.Database);
        // The click has to come last, since either button ends the dialog with whatever the fields
        // hold at that moment.
        QTest::mouseClick(pressOk ? form->btnOK : form->btnCancel, Qt::LeftButton);
    };
}

// GoogleTest builds a new fixture for each test, so no saved connection or recorded message box is
// carried over. Locals of a test body, such as the form, are destroyed before these members, and
// m_store goes last because it is declared first.
class ConnectFormTest : public ::testing::Test
{
protected:
    IsolatedSettings m_store;
    MessageBoxScript m_boxes;
};

} // namespace

TEST_F(ConnectFormTest, LayoutCaptionsColumnsAndButtons)
{
    TConnectForm form;
    form.show();
    EXPECT_EQ(form.objectName(), QStringLiteral("ConnectForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Select Connection"));
    EXPECT_EQ(form.lblConnections->text(), QStringLiteral("Select Available Connection:"));

    QTreeWidget* list = findWidget<QTreeWidget>(&form, QStringLiteral("lwConnections"));
    ASSERT_NE(list, nullptr);
    const QTreeWidgetItem* header = list->headerItem();
    EXPECT_EQ(header->text(0), QStringLiteral("Connection"));
    EXPECT_EQ(header->text(1), QStringLiteral("Server"));
    EXPECT_EQ(header->text(2), QStringLiteral("Database"));
    EXPECT_EQ(list->columnWidth(0), 130);
    EXPECT_EQ(list->columnWidth(1), 120);
    EXPECT_EQ(list->columnWidth(2), 120);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // focusWidget() names the child that would get the focus, so the check holds even if the test
    // window is never activated.
    EXPECT_EQ(form.focusWidget(), list); // the active control

    const QList<QPair<QString, QString>> buttons = {
        {QStringLiteral("btnOK"), QStringLiteral("OK")},
        {QStringLiteral("btnCancel"), QStringLiteral("Cancel")},
        {QStringLiteral("btnAdd"), QStringLiteral("Add...")},
        {QStringLiteral("btnEdit"), QStringLiteral("Edit...")},
        {QStringLiteral("btnDelete"), QStringLiteral("Delete...")},
    };
    for (const auto& [name, text] : buttons) {
        auto* button = findWidget<QPushButton>(&form, name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), text);
    }
    EXPECT_TRUE(form.btnOK->isDefault());
}

TEST_F(ConnectFormTest, ListIsRebuiltFromTheStoreOnEveryShow)
{
    TConnectForm form;
    form.show();
    EXPECT_EQ(form.lwConnections->topLevelItemCount(), 0);
    TConnection none;
    EXPECT_FALSE(form.GetConnection(none));
    // The form has to be hidden first: show() on a visible widget raises no new show event, so the
    // list would not be refilled.
    form.hide();

    saveConnection({"Dev", "", "10.0.0.5", "5000", "USER"});
    // Written key by key so that Address and Port are absent altogether, which the "Dev" entry
    // saved above does not cover.
    SettingsKey noPort(QStringLiteral("Connections/Prod"));
    noPort.writeString(QStringLiteral("Host"), QStringLiteral("prod.example"));
    noPort.writeString(QStringLiteral("Database"), QStringLiteral("%SYS"));
    form.show();

    ASSERT_EQ(form.lwConnections->topLevelItemCount(), 2);
    // The order of the rows is not part of the contract, so each row is joined into one string and
    // the strings are sorted before comparing. "Dev" has no host and shows its address in the
    // "Server" column, while "Prod" has no address and shows its host.
    QStringList rows = {rowTexts(form.lwConnections, 0).join('|'),
                        rowTexts(form.lwConnections, 1).join('|')};
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Dev|10.0.0.5|USER"),
                                 QStringLiteral("Prod|prod.example|%SYS")}));

    // The first row is selected and is what GetConnection gives.
    TConnection chosen;
    // Nothing has been clicked yet, so this succeeds only because showing the form selects a row
    // by itself.
    ASSERT_TRUE(form.GetConnection(chosen));
    EXPECT_EQ(chosen.Name, form.lwConnections->topLevelItem(0)->text(0));
    form.lwConnections->setCurrentItem(form.lwConnections->topLevelItem(1));
    ASSERT_TRUE(form.GetConnection(chosen));
    const QString second = form.lwConnections->topLevelItem(1)->text(0);
    EXPECT_EQ(chosen.Name, second);
    // Either connection may be in the second row, so the full comparison is made only when it is
    // "Prod". Its absent Address and Port must read as empty strings; the port is not replaced by
    // 5000.
    if (second == QStringLiteral("Prod")) {
        EXPECT_EQ(chosen, (TConnection{"Prod", "prod.example", "", "", "%SYS"}));
    }

    // No selection: false.
    form.lwConnections->clearSelection();
    // clearSelection() leaves the current item where it was, so GetConnection must go by the
    // selection and not by the current item.
    EXPECT_FALSE(form.GetConnection(chosen));

    // Deleted behind the dialog's back: gone on the next show.
    form.hide();
    deleteConnection(QStringLiteral("Dev"));
    form.show();
    EXPECT_EQ(form.lwConnections->topLevelItemCount(), 1);
}

TEST_F(ConnectFormTest, AddSavesAtOnceAndSelectsTheNewRow)
{
    TConnectForm form;
    form.show();
    ModalScript modal;
    bool portWasDefault = false;
    // The action is registered before the click because the click does not return until the modal
    // dialog has closed. Capturing by reference is fine here, as the action runs while the test
    // body is still waiting in that click.
    modal.expect(QStringLiteral("EditConnectionForm"), [&](QDialog* dialog) {
        // Read before fillEdit() replaces the port with 5001, and kept in a variable so that it
        // can be checked after the dialog is gone.
        portWasDefault =
            static_cast<TEditConnectionForm*>(dialog)->edtPort->text() == QStringLiteral("5000");
        fillEdit({"Local", "", "127.0.0.1", "5001", "USER"})(dialog);
    });
    QTest::mouseClick(form.btnAdd, Qt::LeftButton);
    EXPECT_TRUE(portWasDefault);

    // Saved before the Select Connection dialog closes, and it will close with Cancel.
    TConnection stored;
    loadConnection(QStringLiteral("Local"), stored);
    // loadConnection() fills in the four values but not Name, which is the key asked for, so Name
    // stays empty here. GetConnection, checked below, does return the name.
    EXPECT_EQ(stored, (TConnection{"", "", "127.0.0.1", "5001", "USER"}));
    ASSERT_EQ(form.lwConnections->topLevelItemCount(), 1);
    EXPECT_EQ(rowTexts(form.lwConnections, 0), (QStringList{"Local", "127.0.0.1", "USER"}));
    TConnection chosen;
    ASSERT_TRUE(form.GetConnection(chosen));
    EXPECT_EQ(chosen.Name, QStringLiteral("Local"));
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // Cancel closes the dialog but does not take back the added connection.
    EXPECT_EQ(listConnectionNames(), QStringList{QStringLiteral("Local")});
    EXPECT_EQ(m_boxes.count(), 0);
}

TEST_F(ConnectFormTest, DuplicateNameInAnotherCaseIsRefusedAndTheDialogReopensWithTheTyping)
{
    saveConnection({"Local", "", "127.0.0.1", "5000", "USER"});
    TConnectForm form;
    form.show();
    ModalScript modal;
    TConnection reopenedWith;
    // Both actions are queued before the single click on Add, because the refusal and the second
    // dialog happen inside that click.
    modal.expect(QStringLiteral("EditConnectionForm"),
                 fillEdit({"LOCAL", "other", "", "6000", "SAMPLES"}));
    modal.expect(QStringLiteral("EditConnectionForm"), [&](QDialog* dialog) {
        // Taken before the name is changed, so it shows what the reopened dialog was filled with.
        // Only the name is then retyped, and the other values are saved as they stand.
        reopenedWith = static_cast<TEditConnectionForm*>(dialog)->connection();
        dialog->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText("Local 2");
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    QTest::mouseClick(form.btnAdd, Qt::LeftButton);
    // Zero pending actions proves that the dialog really opened twice.
    EXPECT_EQ(modal.pending(), 0);

    ASSERT_EQ(m_boxes.count(), 1);
    EXPECT_EQ(m_boxes.calls().at(0).caption, QStringLiteral("Select Connection"));
    EXPECT_EQ(m_boxes.calls().at(0).text,
              QStringLiteral("This connection name already exist. Change name."));
    EXPECT_EQ(m_boxes.calls().at(0).icon, QMessageBox::Critical);
    EXPECT_EQ(reopenedWith, (TConnection{"LOCAL", "other", "", "6000", "SAMPLES"}));

    QStringList names = listConnectionNames();
    names.sort();
    // Had "LOCAL" been stored as well, or had it replaced "Local", this list would differ.
    EXPECT_EQ(names, (QStringList{"Local", "Local 2"}));
    TConnection original;
    loadConnection(QStringLiteral("Local"), original);
    EXPECT_EQ(original.Address, QStringLiteral("127.0.0.1")); // untouched
}

TEST_F(ConnectFormTest, CancelInTheDuplicateLoopChangesNothing)
{
    saveConnection({"Local", "", "127.0.0.1", "5000", "USER"});
    TConnectForm form;
    form.show();
    ModalScript modal;
    // "local" differs from the stored "Local" in case alone, so pressing OK leads to the refusal
    // and a second dialog, which is then cancelled.
    modal.expect(QStringLiteral("EditConnectionForm"), fillEdit({"local", "", "", "", ""}));
    modal.expect(QStringLiteral("EditConnectionForm"), [](QDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(form.btnAdd, Qt::LeftButton);
    EXPECT_EQ(modal.pending(), 0);
    EXPECT_EQ(listConnectionNames(), QStringList{QStringLiteral("Local")});
    EXPECT_EQ(form.lwConnections->topLevelItemCount(), 1);
}

TEST_F(ConnectFormTest, EditSavesTheFourValuesButCannotRename)
{
    saveConnection({"Prod", "prod.example", "", "5000", "USER"});
    TConnectForm form;
    form.show();
    ModalScript modal;
    bool nameReadOnly = false;
    TConnection shown;
    modal.expect(QStringLiteral("EditConnectionForm"), [&](QDialog* dialog) {
        auto* edit = static_cast<TEditConnectionForm*>(dialog);
        nameReadOnly = edit->edtName->isReadOnly();
        // Captured before fillEdit() overwrites the fields. The name "ignored" passed below never
        // reaches the read-only name field.
        shown = edit->connection();
        fillEdit({"ignored", "", "192.168.7.7", "5002", "SAMPLES"})(dialog);
    });
    QTest::mouseClick(form.btnEdit, Qt::LeftButton);
    EXPECT_TRUE(nameReadOnly);
    EXPECT_EQ(shown, (TConnection{"Prod", "prod.example", "", "5000", "USER"}));

    EXPECT_EQ(listConnectionNames(), QStringList{QStringLiteral("Prod")});
    TConnection stored;
    loadConnection(QStringLiteral("Prod"), stored);
    // The empty host must overwrite "prod.example" in the store. If it were skipped, the old host
    // would survive next to the new address.
    EXPECT_EQ(stored, (TConnection{"", "", "192.168.7.7", "5002", "SAMPLES"}));
    EXPECT_EQ(rowTexts(form.lwConnections, 0), (QStringList{"Prod", "192.168.7.7", "SAMPLES"}));
    TConnection chosen;
    ASSERT_TRUE(form.GetConnection(chosen));
    EXPECT_EQ(chosen, (TConnection{"Prod", "", "192.168.7.7", "5002", "SAMPLES"}));
}

TEST_F(ConnectFormTest, EditCancelledChangesNothing)
{
    saveConnection({"Prod", "prod.example", "", "5000", "USER"});
    TConnectForm form;
    form.show();
    ModalScript modal;
    // The four values differ from the stored ones, so any field saved in spite of Cancel would
    // show up below.
    modal.expect(QStringLiteral("EditConnectionForm"), fillEdit({"", "x", "y", "1", "z"}, false));
    QTest::mouseClick(form.btnEdit, Qt::LeftButton);
    TConnection stored;
    loadConnection(QStringLiteral("Prod"), stored);
    EXPECT_EQ(stored, (TConnection{"", "prod.example", "", "5000", "USER"}));
}

TEST_F(ConnectFormTest, EditAndDeleteWithoutRowsDoNothing)
{
    TConnectForm form;
    form.show();
    // With an empty store there is no selected row for Edit or Delete to act on.
    ModalScript modal; // no dialog may open
    QTest::mouseClick(form.btnEdit, Qt::LeftButton);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_EQ(m_boxes.count(), 0);
}

TEST_F(ConnectFormTest, DeleteAsksAndOnlyYesDeletes)
{
    saveConnection({"Old one", "h", "", "5000", "USER"});
    TConnectForm form;
    form.show();

    // The answer is set before the click, since the question is asked and answered while the click
    // is being handled.
    m_boxes.answer(QMessageBox::No);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    ASSERT_EQ(m_boxes.count(), 1);
    const MessageBoxCall& question = m_boxes.calls().at(0);
    EXPECT_EQ(question.caption, QStringLiteral("Confirm Connection Delete"));
    EXPECT_EQ(question.text, QStringLiteral("Are you sure delete connection\n'Old one'?"));
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(form.lwConnections->topLevelItemCount(), 1);
    EXPECT_EQ(listConnectionNames().size(), 1);

    m_boxes.answer(QMessageBox::Yes);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_EQ(form.lwConnections->topLevelItemCount(), 0);
    EXPECT_TRUE(listConnectionNames().isEmpty());
    TConnection none;
    // Deleting the last row leaves nothing selected, so there is no connection to give.
    EXPECT_FALSE(form.GetConnection(none));
}

TEST_F(ConnectFormTest, DoubleClickOnARowChoosesIt)
{
    saveConnection({"Local", "", "127.0.0.1", "5000", "USER"});
    TConnectForm form;
    ModalScript modal;
    // The list is filled when exec() shows the form, so the row can be looked up only inside this
    // action and not before.
    modal.expect(QStringLiteral("ConnectForm"), [&](QDialog*) {
        QTreeWidget* list = form.lwConnections;
        const QRect rect = list->visualItemRect(list->topLevelItem(0));
        // An item view takes a double click only after the press that precedes it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        // visualItemRect() is in viewport coordinates, so the mouse events go to the viewport and
        // not to the list itself.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    });
    // OK is never pressed, so Accepted can come only from the double click. The selection must
    // still be readable after the dialog has closed.
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    TConnection chosen;
    ASSERT_TRUE(form.GetConnection(chosen));
    EXPECT_EQ(chosen.Name, QStringLiteral("Local"));
}
