// The colour drop-down list: standard colours by name, colours outside the list added as
// custom entries, the default entry read as an invalid colour, and colorChanged on every
// change of the choice.
#include "platform/ColorComboBox.h"

#include "tests/harness/ModalScript.h"

#include <QColorDialog>
#include <QSignalSpy>

#include <gtest/gtest.h>

using oskra::platform::ColorComboBox;

// Purple is the standard colour 0x800080, so setColor must find it by value and show its name, not
// its hex digits.
TEST(ColorComboBox, StandardColoursAreChosenByValueAndNamed)
{
    ColorComboBox box;
    box.setColor(QColor(0x80, 0x00, 0x80));
    EXPECT_EQ(box.currentText(), "Purple");
    EXPECT_EQ(box.color(), QColor(0x80, 0x00, 0x80));
    // The other tests rely on this place: they reach the dialog entry as count() - 1.
    EXPECT_EQ(box.itemText(box.count() - 1), "Custom...");
    // A value without a standard name is written as "#" and two hex digits each for red, green and
    // blue.
    EXPECT_EQ(ColorComboBox::colorName(QColor(0x12, 0x34, 0x56)), "#123456");
}

TEST(ColorComboBox, AColourOutsideTheListBecomesACustomEntryOnce)
{
    ColorComboBox box;
    // Counting first keeps the test independent of how many standard colours the list holds.
    const int before = box.count();
    box.setColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(box.count(), before + 1);
    EXPECT_EQ(box.currentText(), "#123456");
    EXPECT_EQ(box.color(), QColor(0x12, 0x34, 0x56));
    // Leaving the custom entry first makes the next call look it up again instead of finding it
    // already chosen.
    box.setColor(Qt::black);
    box.setColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(box.count(), before + 1) << "chosen again, not added again";
    EXPECT_EQ(box.itemText(box.count() - 1), "Custom...") << "Custom... stays last";
}

TEST(ColorComboBox, TheDefaultEntryIsReadAsAnInvalidColour)
{
    ColorComboBox box;
    // An invalid colour stands for the default entry, so without one the call must leave a real
    // colour chosen.
    box.setColor(QColor()); // no default entry yet: nothing to choose
    EXPECT_TRUE(box.color().isValid());
    box.setDefaultEntry("Default", Qt::black);
    box.setDefaultEntry("Default", Qt::white); // renamed or recoloured, not added twice
    EXPECT_EQ(box.itemText(0), "Default");
    // A second default entry would push the first down to index 1, which this check would catch.
    EXPECT_NE(box.itemText(1), "Default");
    box.setColor(QColor());
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_FALSE(box.color().isValid());
    box.setColor(Qt::black);
    EXPECT_EQ(box.currentText(), "Black") << "a colour equal to the default's is still a colour";
}

TEST(ColorComboBox, EveryChangeOfTheChoiceIsSignalledWithTheColour)
{
    ColorComboBox box;
    box.setDefaultEntry("Default", Qt::black);
    // The spy is attached after the default entry is made, so the count below covers the setColor
    // calls alone: red signals, red again is silent, the default signals.
    QSignalSpy spy(&box, &ColorComboBox::colorChanged);
    box.setColor(Qt::red);
    box.setColor(Qt::red); // no change
    box.setColor(QColor());
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(spy.at(1).at(0).value<QColor>().isValid());
}

TEST(ColorComboBox, CustomOpensTheColourDialogAndACancelKeepsTheChoice)
{
    ColorComboBox box;
    box.setColor(Qt::blue);
    QSignalSpy spy(&box, &ColorComboBox::colorChanged);
    ModalScript script;
    // The dialog opens and closes inside setCurrentIndex, so both answers must be queued before
    // the first choice of "Custom...". They are used in order: the first cancels, the second picks
    // a colour.
    script.expect("ColorDialog", [](QDialog* dialog) {
        EXPECT_EQ(static_cast<QColorDialog*>(dialog)->currentColor(), QColor(Qt::blue));
        dialog->reject();
    });
    script.expect("ColorDialog", [](QDialog* dialog) {
        static_cast<QColorDialog*>(dialog)->setCurrentColor(QColor(0x20, 0x40, 0x60));
        dialog->accept();
    });
    box.setCurrentIndex(box.count() - 1); // "Custom...", cancelled
    EXPECT_EQ(box.color(), QColor(Qt::blue));
    // The index did move to "Custom..." and back to blue, yet neither step may reach the
    // listeners.
    EXPECT_EQ(spy.count(), 0);
    box.setCurrentIndex(box.count() - 1); // "Custom...", a colour chosen
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(box.color(), QColor(0x20, 0x40, 0x60));
    EXPECT_EQ(box.currentText(), "#204060");
    // The one signal belongs to the accepted colour; the cancelled round before it added none.
    ASSERT_EQ(spy.count(), 1);
}
