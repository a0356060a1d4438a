// Tests of the byte/text crossing: every byte value survives the round trip, NUL
// included, and a character no byte stands for becomes "?".
#include "platform/ByteText.h"

#include <gtest/gtest.h>

using namespace oskra::platform;

TEST(ByteText, EveryByteRoundTripsAndMapsToItsOwnCodePoint)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    all += all; // a NUL in the middle too

    const QString text = toQString(all);
    ASSERT_EQ(text.size(), 512);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(text.at(b).unicode(), b) << "byte " << b;
    EXPECT_EQ(toBytes(text), all);
}

TEST(ByteText, EmptyAndNulOnly)
{
    EXPECT_TRUE(toQString(std::string()).isEmpty());
    EXPECT_EQ(toBytes(QString()), std::string());
    const std::string nuls(3, '\0');
    EXPECT_EQ(toQString(nuls).size(), 3);
    EXPECT_EQ(toBytes(toQString(nuls)), nuls);
}

TEST(ByteText, CharacterAboveLatin1BecomesQuestionMark)
{
    const QString text = QStringLiteral("a") + QChar(0x20AC) + QStringLiteral("b");
    EXPECT_EQ(toBytes(text), std::string("a?b"));
}
