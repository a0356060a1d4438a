// TMPiece: a text split at a one-byte delimiter into 0-based pieces, the way M's $PIECE
// sees it. Splitting happens once, in the constructor; the source text is kept unchanged.
// Not a general tokenizer: no quoting, no multi-byte delimiters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace oskra::mvalue {

class TMPiece
{
public:
    TMPiece(const std::string& text, char delimiter);

    // Number of pieces: delimiters + 1, or 0 for an empty text.
    int PieceCount() const;
    // The piece at a 0-based index; empty when the index lies beyond the last piece.
    std::string GetPiece(int index) const;
    // Replaces the piece at index; past the last piece, empty pieces pad the gap.
    void SetPiece(int index, const std::string& value);

    const std::string& Text() const { return m_text; }
    char Delimiter() const { return m_delimiter; }

private:
    std::string m_text;
    char m_delimiter;
    std::vector<std::string> m_pieces;
};

} // namespace oskra::mvalue
