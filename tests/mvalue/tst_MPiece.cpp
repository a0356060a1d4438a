// Tests of TMPiece: splitting at one delimiter byte, out-of-range pieces, and SetPiece
// with the padding of missing pieces. Not tests of M's $PIECE function itself.
#include "mvalue/MPiece.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oskra::mvalue;

using namespace std::string_literals;

namespace {

// Reads back through PieceCount and GetPiece by index, so one comparison checks both how many
// pieces there are and what each holds.
std::vector<std::string> piecesOf(const TMPiece& piece)
{
    std::vector<std::string> pieces;
    for (int i = 0; i < piece.PieceCount(); ++i)
        pieces.push_back(piece.GetPiece(i));
    return pieces;
}

struct SplitCase
{
    std::string text;
    char delimiter;
    std::vector<std::string> pieces;
};

class SplitTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitTest, GivesThePieces)
{
    const SplitCase& c = GetParam();
    const TMPiece piece(c.text, c.delimiter);
    EXPECT_EQ(piecesOf(piece), c.pieces);
    EXPECT_EQ(piece.Text(), c.text);
    // PieceCount is the first index past the end, so this must give an empty string. For the empty
    // text that index is already 0.
    EXPECT_EQ(piece.GetPiece(piece.PieceCount()), "");
}

// A text with n delimiters gives n+1 pieces, empty ones included: "::x" has two colons and three
// pieces. The empty text is the exception, with no pieces at all rather than one empty piece.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitTest,
    testing::Values(SplitCase{"a:b:c", ':', {"a", "b", "c"}}, SplitCase{"a:", ':', {"a", ""}},
                    SplitCase{":", ':', {"", ""}}, SplitCase{"::x", ':', {"", "", "x"}},
                    SplitCase{"abc", ':', {"abc"}}, SplitCase{"", ':', {}},
                    // Bytes pass unchanged: NUL inside a piece, NUL and 0xFF as delimiters.
                    SplitCase{"a\0b:c"s, ':', {"a\0b"s, "c"}},
                    SplitCase{"a\0b\0"s, '\0', {"a", "b", ""}},
                    SplitCase{"x\xFFy\xFF\x80"s, '\xFF', {"x", "y", "\x80"}}));

TEST(MPieceTest, IndexOutsideThePiecesIsEmpty)
{
    const TMPiece piece("a:b:c", ':');
    EXPECT_EQ(piece.GetPiece(3), "");
    EXPECT_EQ(piece.GetPiece(-1), "");
    EXPECT_EQ(piece.GetPiece(1000), "");
    EXPECT_EQ(TMPiece("", ':').GetPiece(0), "");
}

TEST(MPieceTest, SetPieceReplacesAPieceInRange)
{
    TMPiece piece("a:b:c", ':');
    // The new value contains the delimiter but stays one piece; SetPiece does not split it again,
    // so the count remains 3.
    piece.SetPiece(1, "x:y");
    EXPECT_EQ(piecesOf(piece), (std::vector<std::string>{"a", "x:y", "c"}));
    // Text keeps returning what the constructor was given; SetPiece changes the pieces only.
    EXPECT_EQ(piece.Text(), "a:b:c");
}

TEST(MPieceTest, SetPiecePastTheEndPadsWithEmptyPieces)
{
    TMPiece piece("a", ':');
    // With one piece present, setting index 3 must first fill 1 and 2 with empty pieces, which
    // leaves four in all.
    piece.SetPiece(3, "d");
    EXPECT_EQ(piecesOf(piece), (std::vector<std::string>{"a", "", "", "d"}));

    // Empty text starts with no pieces, so index 0 is already past the end, yet no padding is
    // needed before it.
    TMPiece empty("", ':');
    empty.SetPiece(0, "z");
    EXPECT_EQ(piecesOf(empty), (std::vector<std::string>{"z"}));
}

TEST(MPieceTest, SetPieceWithANegativeIndexChangesNothing)
{
    TMPiece piece("a:b", ':');
    piece.SetPiece(-1, "x");
    EXPECT_EQ(piecesOf(piece), (std::vector<std::string>{"a", "b"}));
}

} // namespace
