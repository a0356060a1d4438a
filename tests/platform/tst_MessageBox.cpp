// Tests of the message box function: the test seam records what the user would see and
// answers for them; without it a real box is shown and the button pressed comes back.
#include "platform/MessageBox.h"

#include "tests/harness/MessageBoxScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace oskra::platform;

TEST(MessageBox, ScriptRecordsTheCallAndAnswers)
{
    MessageBoxScript script;
    // One answer is queued, so it serves the first call only; the two calls after it fall back to
    // the unscripted answers.
    script.answer(QMessageBox::Yes);
    const int answer =
        showMessage(nullptr, QStringLiteral("Confirm Connection Delete"), QStringLiteral("Sure?"),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(answer, QMessageBox::Yes);
    // Unscripted: the answer of a user closing the box.
    EXPECT_EQ(
        showMessage(nullptr, "c", "t", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No),
        QMessageBox::No);
    // No buttons are passed here, and the record checked at the end shows that this means Ok
    // alone.
    EXPECT_EQ(showMessage(nullptr, "c", "t", QMessageBox::Information), QMessageBox::Ok);

    // A fatal check, because the lines below index into the recorded calls.
    ASSERT_EQ(script.count(), 3);
    const MessageBoxCall& first = script.calls().at(0);
    EXPECT_EQ(first.caption, QStringLiteral("Confirm Connection Delete"));
    EXPECT_EQ(first.text, QStringLiteral("Sure?"));
    EXPECT_EQ(first.icon, QMessageBox::Question);
    EXPECT_EQ(first.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(script.calls().at(2).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(MessageBox, ScriptsNestAndRestoreTheOuterAnswerer)
{
    MessageBoxScript outer;
    {
        // While it lives, the inner script takes the calls; its destructor hands them back to the
        // outer one. The outer count of 1 at the end proves both that "inner" did not reach it and
        // that "outer" did.
        MessageBoxScript inner;
        showMessage(nullptr, "inner", "t", QMessageBox::Information);
        EXPECT_EQ(inner.count(), 1);
    }
    showMessage(nullptr, "outer", "t", QMessageBox::Information);
    ASSERT_EQ(outer.count(), 1);
    EXPECT_EQ(outer.calls().at(0).caption, QStringLiteral("outer"));
}

TEST(MessageBox, ExceptionIsShownWithTheApplicationTitleAndErrorIcon)
{
    MessageBoxScript script;
    QApplication::setApplicationDisplayName(QStringLiteral("Oskra Routine Editor"));
    // The byte 0xE9 is not valid UTF-8 on its own. The box must show it as the character U+00E9,
    // so the exception's text has to be read one byte to one character.
    showException(nullptr, std::runtime_error("Connect does not exist.\xE9"));
    // The display name belongs to the whole application, so it is put back before the first check
    // that could end the test early.
    QApplication::setApplicationDisplayName(QString());
    ASSERT_EQ(script.count(), 1);
    EXPECT_EQ(script.calls().at(0).caption, QStringLiteral("Oskra Routine Editor"));
    EXPECT_EQ(script.calls().at(0).text, QString::fromUtf8("Connect does not exist.\u00e9"));
    EXPECT_EQ(script.calls().at(0).icon, QMessageBox::Critical);
}

TEST(MessageBox, WithoutTheSeamARealBoxIsShown)
{
    QString seenCaption, seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    // The timer must be set before showMessage, which does not return until the box closes. The
    // callback then runs in the box's own event loop, where the box is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenCaption = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        // The click ends the box's event loop. No is passed as the last argument below, so a Yes
        // in the result shows that the pressed button decides.
        box->button(QMessageBox::Yes)->click();
    });
    const int answer =
        showMessage(nullptr, QStringLiteral("Caption"), QStringLiteral("Text"),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    EXPECT_EQ(answer, QMessageBox::Yes);
    // The values were copied while the box was open, since it has closed by now.
    EXPECT_EQ(seenCaption, QStringLiteral("Caption"));
    EXPECT_EQ(seenText, QStringLiteral("Text"));
    EXPECT_EQ(seenIcon, QMessageBox::Question);
}
