// Tests of the shared dialog builders: the OK button reaches a dialog's own accept (so a
// dialog can refuse to close), Cancel rejects, and a captioned edit is reached by the
// access key of its label.
#include "platform/DialogParts.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace oskra::platform;

namespace {

class RefusingDialog : public QDialog
{
public:
    int acceptCalls = 0;
    void accept() override { ++acceptCalls; } // stays open
};

} // namespace

TEST(DialogParts, OkGoesThroughTheDialogsOwnAcceptAndCancelRejects)
{
    RefusingDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    const DialogButtons buttons = makeOkCancelButtons(&dialog, "&OK", "Cancel");
    layout->addLayout(buttons.row);
    dialog.show();

    EXPECT_EQ(buttons.ok->objectName(), QStringLiteral("btnOK"));
    EXPECT_EQ(buttons.cancel->objectName(), QStringLiteral("btnCancel"));
    EXPECT_TRUE(buttons.ok->isDefault());
    QTest::mouseClick(buttons.ok, Qt::LeftButton);
    EXPECT_EQ(dialog.acceptCalls, 1);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(buttons.cancel, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(DialogParts, CaptionedEditIsTheBuddyOfItsLabel)
{
    QDialog dialog;
    auto* grid = new QGridLayout(&dialog);
    QLabel* label = nullptr;
    QLineEdit* host = addCaptionedEdit(&dialog, grid, 0, "&Host:", "edtHost", &label);
    QLineEdit* port = addCaptionedEdit(&dialog, grid, 1, "&Port:", "edtPort");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->buddy(), host);
    EXPECT_EQ(host->objectName(), QStringLiteral("edtHost"));
    EXPECT_EQ(host->parentWidget(), &dialog);
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget(), port);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), label);
}
