// The remembered masks of the list pages: newest first, at most 32, an existing mask
// moving to the top without dropping anything, and the one-a-line stored form.
#include "controlcenter/MaskHistory.h"

#include <gtest/gtest.h>

using namespace oskra::controlcenter;

namespace {

// Checks recordMask on plain string lists, then the conversion between such a list and its stored
// text. recordMask edits the list in place and its result tells whether the mask was accepted. The
// helper builds M0* up to M(count-1)* with M0* in front as the newest, so 32 of them make a list
// that is exactly full.
QStringList numbered(int count)
{
    QStringList masks;
    for (int i = 0; i < count; ++i)
        masks << QString("M%1*").arg(i);
    return masks;
}

TEST(MaskHistoryTest, TheThirtyThirdMaskDropsTheOldest)
{
    QStringList masks = numbered(32);
    ASSERT_TRUE(recordMask(masks, "NEW*"));
    ASSERT_EQ(masks.size(), 32);
    EXPECT_EQ(masks.first(), "NEW*");
    EXPECT_EQ(masks[1], "M0*");
    EXPECT_FALSE(masks.contains("M31*"));
}

TEST(MaskHistoryTest, ARememberedMaskMovesToTheTopAndNothingIsDropped)
{
    QStringList masks = numbered(32);
    // The blanks around the mask must be trimmed before the lookup, or this would count as a new
    // mask and push out M31*.
    ASSERT_TRUE(recordMask(masks, "  M20*  "));
    ASSERT_EQ(masks.size(), 32);
    EXPECT_EQ(masks.first(), "M20*");
    EXPECT_EQ(masks.count("M20*"), 1);
    EXPECT_TRUE(masks.contains("M31*"));
}

TEST(MaskHistoryTest, MasksDifferingInCaseAreDistinctAndBlanksAreIgnored)
{
    QStringList masks{"abc*"};
    EXPECT_TRUE(recordMask(masks, "ABC*"));
    EXPECT_EQ(masks, (QStringList{"ABC*", "abc*"}));
    EXPECT_FALSE(recordMask(masks, "   "));
    EXPECT_EQ(masks, (QStringList{"ABC*", "abc*"}));
}

TEST(MaskHistoryTest, StoredFormHoldsOneMaskALine)
{
    const QStringList masks{"A*", "%Z?", "B"};
    EXPECT_EQ(masksToText(masks), "A*\n%Z?\nB");
    EXPECT_EQ(masksFromText(masksToText(masks)), masks);
    EXPECT_EQ(masksFromText("A*\r\n\r\nB\r\n"), (QStringList{"A*", "B"}));
    EXPECT_TRUE(masksFromText("").isEmpty());
}

} // namespace
