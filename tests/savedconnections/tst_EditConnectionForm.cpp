// Tests of the Edit Connection dialog on its own: its fields in order with their labels
// and access keys, the "5000" default port, the read-only name of an edited connection,
// and names that cannot be stored refused while the dialog stays open.
#include "savedconnections/EditConnectionForm.h"

#include "tests/harness/MessageBoxScript.h"
#include "tests/harness/ModalScript.h"
#include "tests/harness/WidgetFinder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace oskra::platform;
using namespace oskra::savedconnections;

namespace {

// The widget that Tab moves to from widget (labels in the chain take no focus).
QWidget* nextTabStop(QWidget* widget)
{
    // Qt's focus chain is a ring, so the walk ends at the starting widget at the latest, and that
    // widget is returned when nothing else takes Tab. The policy is tested as a bit because
    // Qt::StrongFocus contains Qt::TabFocus along with click focus.
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

TEST(EditConnectionForm, FieldsLabelsAndButtonsAsLaidOut)
{
    TEditConnectionForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("EditConnectionForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit Connection"));
    // Showing the form activates its layout; the positions compared below are not settled before
    // that.
    form.show();

    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("edtName"), QStringLiteral("Connection &Name:")},
        {QStringLiteral("edtAddress"), QStringLiteral("&Address:")},
        {QStringLiteral("edtHost"), QStringLiteral("&Host:")},
        {QStringLiteral("edtPort"), QStringLiteral("&Port:")},
        {QStringLiteral("edtDatabase"), QStringLiteral("&Database:")},
    };
    // Starting at -1 lets a first field at position 0 pass the strict comparison.
    int previousTop = -1;
    QWidget* previous = nullptr;
    for (const auto& [name, caption] : fields) {
        auto* edit = findWidget<QLineEdit>(&form, name);
        ASSERT_NE(edit, nullptr);
        QLabel* label = nullptr;
        // The label is found through its buddy, which is also what makes the letter after & in the
        // caption move the focus to that field.
        for (QLabel* candidate : form.findChildren<QLabel*>())
            if (candidate->buddy() == edit)
                label = candidate;
        ASSERT_NE(label, nullptr) << name.toStdString();
        EXPECT_EQ(label->text(), caption);
        EXPECT_GT(edit->geometry().top(), previousTop) << "top to bottom: " << name.toStdString();
        previousTop = edit->geometry().top();
        if (previous) {
            EXPECT_EQ(nextTabStop(previous), edit) << name.toStdString();
        }
        previous = edit;
    }
    auto* ok = findWidget<QPushButton>(&form, QStringLiteral("btnOK"));
    auto* cancel = findWidget<QPushButton>(&form, QStringLiteral("btnCancel"));
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), QStringLiteral("&Cancel"));
}

TEST(EditConnectionForm, NewConnectionGetsPort5000AndTheNameFocused)
{
    TEditConnectionForm form;
    ModalScript modal;
    QString port;
    QWidget* focused = nullptr;
    // exec() blocks until the dialog closes, so the handler is registered first. It copies what it
    // sees into locals, which are checked after exec() returns.
    modal.expect(QStringLiteral("EditConnectionForm"), [&](QDialog* dialog) {
        port = form.edtPort->text();
        focused = dialog->focusWidget();
        dialog->reject();
    });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    EXPECT_EQ(port, QStringLiteral("5000"));
    EXPECT_EQ(focused, form.edtName);

    // A port already given is kept.
    form.setConnection({"n", "", "", "6001", ""});
    // The same form was shown before with "5000" in the port field. Showing it again must not put
    // the default over the 6001 just set.
    form.show();
    EXPECT_EQ(form.edtPort->text(), QStringLiteral("6001"));
}

TEST(EditConnectionForm, EditedConnectionHasAReadOnlyNameAndAddressFocused)
{
    TEditConnectionForm form;
    // The port is left empty on purpose: the default also applies to a connection passed in, so
    // connection() returns "5000" at the end.
    form.setConnection({"Prod", "db1", "10.1.1.1", "", "USER"});
    form.setNameReadOnly(true);
    ModalScript modal;
    QWidget* focused = nullptr;
    modal.expect(QStringLiteral("EditConnectionForm"), [&](QDialog* dialog) {
        focused = dialog->focusWidget();
        // QTest sends the keys straight to edtName although the focus is on edtAddress, so the
        // read-only state alone has to stop them. The focus is recorded first, before any input.
        QTest::keyClicks(form.edtName, QStringLiteral("X")); // typing changes nothing
        dialog->accept();
    });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(focused, form.edtAddress);
    EXPECT_TRUE(form.edtName->isReadOnly());
    // The read-only field takes the form's button colour as its background, which sets it apart
    // from the fields that can be edited.
    EXPECT_EQ(form.edtName->palette().color(QPalette::Base),
              form.palette().color(QPalette::Button));
    EXPECT_EQ(form.connection(), (TConnection{"Prod", "db1", "10.1.1.1", "5000", "USER"}));
}

TEST(EditConnectionForm, UnstorableNamesAreRefusedAndTheDialogStaysOpen)
{
    // 88 is one more than the longest name accepted, which has 87 characters.
    const QString tooLong(88, QLatin1Char('n'));
    const QString badNames[] = {QString(), tooLong, QStringLiteral("a/b"), QStringLiteral("a\\b")};
    for (const QString& bad : badNames) {
        // Each bad name gets its own form and scripts, so the count of one message box below
        // belongs to that name alone.
        TEditConnectionForm form;
        MessageBoxScript boxes;
        ModalScript modal;
        bool openAfterOk = false;
        modal.expect(QStringLiteral("EditConnectionForm"), [&](QDialog* dialog) {
            // setText obeys a line edit's maximum length, so the field must let all 88 characters
            // through: cut to 87, the name would be accepted at the first click and no message
            // would appear.
            form.edtName->setText(bad);
            QTest::mouseClick(form.btnOK, Qt::LeftButton);
            // Visibility is read between the two clicks, while the refused name is the only one
            // tried. The second click, with a good name, is what lets exec() return Accepted.
            openAfterOk = dialog->isVisible();
            form.edtName->setText(QStringLiteral("Good"));
            QTest::mouseClick(form.btnOK, Qt::LeftButton);
        });
        ASSERT_EQ(form.exec(), QDialog::Accepted) << bad.toStdString();
        EXPECT_TRUE(openAfterOk) << bad.toStdString();
        ASSERT_EQ(boxes.count(), 1) << bad.toStdString();
        EXPECT_EQ(boxes.calls().at(0).caption, QStringLiteral("Edit Connection"));
        EXPECT_EQ(boxes.calls().at(0).icon, QMessageBox::Critical);
        EXPECT_FALSE(boxes.calls().at(0).text.isEmpty());
        EXPECT_EQ(form.connection().Name, QStringLiteral("Good"));
    }
}

TEST(EditConnectionForm, NameOf87CharactersIsAccepted)
{
    TEditConnectionForm form;
    MessageBoxScript boxes;
    ModalScript modal;
    const QString longest(87, QLatin1Char('n'));
    modal.expect(QStringLiteral("EditConnectionForm"), [&](QDialog*) {
        // Typing the name also covers the field's own limit: if it were below 87, the surplus
        // characters would be lost and the final comparison would fail.
        QTest::keyClicks(form.edtName, longest);
        QTest::keyClick(form.edtName, Qt::Key_Return); // Enter presses the default button
    });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(form.connection().Name, longest);
}
